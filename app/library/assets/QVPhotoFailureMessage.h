#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/runtime/Object.h"

// The one place that tells a person that a photo could not be opened, whatever holds it: a file
// opened by name (QVFileAsset), a photo of the library (QVPhotosAsset, or the library's own
// pf::PhotoAsset), either behind its QVAssetFront.
//
//   “v003.jpg” cannot be opened. The photo is damaged: Premature end of JPEG file.
//   “scan.tif” cannot be opened. It is a TIFF image of a kind Quarvel does not open: …
//   “v004.jpg” could not be loaded: <the deepest cause in words>
//
// The sentence names the photo by its file's name ("This photo" when it has none), says whether the
// file does not decode (damaged, or of a format or kind that is not opened) with the decoder's
// reason, and holds no class names or error numbers.

// The name a person knows the photo by: its file's name, when it has one.
std::optional<std::string> qv_photoDisplayName(const std::shared_ptr<pf::Object>& asset);

// The sentence for a photo that could not be opened because of `error` (none: no cause known).
std::string qv_photoFailureMessage(const std::shared_ptr<pf::Object>& asset, const std::optional<pf::Error>& error);
