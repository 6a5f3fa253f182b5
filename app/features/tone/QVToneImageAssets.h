#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/graphics/Image.h"

class MVImageLoader;

// Bundle images that the film-look features (black-and-white, analog, urban) choose by name: frame
// images, light leaks, urban textures. The names come from stored input models (undo steps,
// presets, projects), so they are checked before anything is loaded: a name is a plain file name of
// the bundle's top level (no folder separators, no "..", not hidden), and its image must exist.

// Whether `name` has the form of a bundle image name.
bool qv_isToneImageName(const std::string& name);

// The name with "Preset" inserted before its extension: "Film.png" gives "FilmPreset.png", "Film"
// gives "FilmPreset". Preset thumbnails use these small variants.
std::string qv_presetImageFilename(const std::string& name);

// The checks that need no decoding: the name's form and a file of that name in the bundle.
pf::Status qv_checkToneImageName(const std::string& name);

// The image of that name through `loader` (the shared loader when none), or why there is none.
pf::Result<std::shared_ptr<pf::Image>> qv_loadToneImage(const std::shared_ptr<MVImageLoader>& loader,
                                                        const std::string& name);

// The image loader of the application's default injector, or the shared loader.
std::shared_ptr<MVImageLoader> qv_toneImageLoader();
