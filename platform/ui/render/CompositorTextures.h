#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "platform/graphics/Image.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/Object.h"
#include "platform/ui/render/LayerRenderer.h"

// The textures the compositor keeps between frames: each layer's drawn parts and clip mask, and
// contents images shared by every layer that shows them; with the uploads that fill them.
namespace pf::compositing {

struct TextureEntry {
    GLuint texture = 0;
    int width = 0, height = 0;
    std::uint64_t version = 0;
    LayerRenderer::Part part = LayerRenderer::Part::All;
    double scale = 0;
    Rect rect;
    bool valid = false;
};

struct ClipEntry {
    GLuint texture = 0;
    int width = 0, height = 0;
    Rect bounds;
    double radius = -1, scale = 0;
    Rect rect;
};

struct CacheEntry {
    std::weak_ptr<const Object> owner;
    TextureEntry below, border;
    ClipEntry clip;
    std::uint64_t lastUsed = 0;
};

void deleteTexture(GLuint& t);
void release(CacheEntry& e);

// A contents image kept as a texture of premultiplied RGBA, shared by every layer that shows it
// and scaled by GL: a layer whose bounds change does not upload it again.
struct ImageTexture {
    std::weak_ptr<const Object> owner;
    GLuint texture = 0;
    int width = 0, height = 0;
    std::uint64_t lastUsed = 0;
    // Whether its mipmaps are made (once it is first drawn well below its own size).
    bool mipmapped = false;
};

// The image upright as premultiplied RGBA, no larger than GL's limit on a side.
cv::Mat premultipliedPixels(const Image& image, int maxSide);

// Uploads pixels into the texture, making it when needed.
void upload(GLuint& texture, int& width, int& height, const cv::Mat& source);

// Mipmaps keep a photo shown far smaller than its pixels from aliasing. They are made when an
// image is first drawn at well under its size (over one and a half texels a pixel, below which
// linear filtering alone reads every texel), not at its upload: most images (icons, text,
// backdrops) are drawn at their own size and never need them, and on a software renderer making
// them costs a pass per level and, for each new kind of texture, a shader compiled on the main
// thread (up to a few hundred milliseconds in the frame that first shows a pane). Where GL cannot
// make them (sizes that are not powers of two on some GLES 2 drivers) the image is filtered
// linearly. Leaves the texture bound to unit 0; says whether it made the mipmaps now.
bool mipmapIfMinified(ImageTexture& texture, double texelsPerPixel);

// Entries not drawn for this many frames give their textures back.
constexpr std::uint64_t kEvictAfterFrames = 120;

}  // namespace pf::compositing
