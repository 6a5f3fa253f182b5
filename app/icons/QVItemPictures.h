#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Size.h"

namespace pf {
class Image;
}

class QVFeature;
class QVFeatureItem;

// Pictures of what an item gives, for the items a user picks from whose model names no drawn
// icon: drawn at run time from the resources the item's value uses, chosen by the kind of value
// rather than by feature.
//
//   sticker       a decal's vector file, drawn in its own colours
//   font          the item's title set in the text's face
//   ratio         a rectangle of the aspect ratio (a dashed one for a free crop)
//   grid          a collage grid's cells
//   pattern       a frame pattern around a small photo
//   frame         a frame bundle's mask laid over a small photo
//   border        a border's front and back tiles around a small photo
//   brush         a stroke of the brush in its colour, shaped by its kind
//   blend         two discs, the second blended onto the first in that mode
//   swatch        a colour filter's colour
//   image         a texture or overlay file of the bundle
//   none          a value-less choice ("no leak", "no frame"): a struck-through circle
//
// Pictures are in their own colours (no tint), at the main screen's scale, and kept per kind,
// resource and size, so cells that come and go draw each once. Main thread only (the bundle
// images they are drawn from are kept for any thread).
class QVItemPictures {
public:
    // The picture at `size` points, or null when the item's value is of no kind above.
    static std::shared_ptr<pf::Image> pictureForItem(const QVFeatureItem& item, pf::Size size);
    // What the picture shows, as "kind:resource" ("sticker:DecalHeart", "ratio:16x9"); none when
    // the item has no picture. Two items with one key show the same picture.
    static std::optional<std::string> pictureKeyForItem(const QVFeatureItem& item);
    // Forgets the pictures drawn so far (a test that changes the screen scale).
    static void clearCache();
    // Reads the bundle images that the pictures of the feature's items are drawn from (light
    // leaks, frame masks, textures, the sample photo) on background threads, then calls `ready` on
    // the main queue: the pictures drawn afterwards (a screen's first layout) no longer decode
    // large files on the main thread. Images read before are not read again.
    static void prepareBundleImagesOfFeature(const QVFeature& feature, std::function<void()> ready);
};
