#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/foundation/Result.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GLContext.h"
#include "platform/graphics/GLSharegroup.h"
#include "platform/graphics/GLWindowSurface.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Rect.h"

namespace pf {

class Layer;

// Draws layer trees with OpenGL ES through a context of its own in the toolkit's sharegroup.
// Each layer's own content is drawn once with Cairo (LayerRenderer) and kept as a texture until it
// changes; plain background rects are filled directly; GL layers' drawables are drawn as they are.
// Contents images (an image view's photo) are uploaded once per image, mipmapped, and scaled by
// GL, so that resizing or animating the layer costs no drawing and no upload.
// Transforms, opacity and clipping to bounds (rounded corners included, through the stencil
// buffer) are applied by GL; a translucent layer with sublayers is drawn as one group, so that its
// parts do not show through one another. Layers show their presentation values
// at the frame's time.
//
// A frame is drawn into a framebuffer of the compositor's own and then read back into an image or
// copied into a window surface and presented. Whatever context was current on the calling thread
// is current again afterwards. Main thread only.
class Compositor {
public:
    // The sharegroup of the toolkit's GL work, made on first use. Contexts that draw GL layers'
    // content are made in it.
    static Result<std::shared_ptr<GLSharegroup>> sharegroup();
    static Result<std::shared_ptr<Compositor>> make();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // The area of the root layer's bounds coordinates (points) to draw, at `scale` pixels per
    // point, over a clear colour; the root's own position and transform do not apply.
    struct Frame {
        Rect area;
        double scale = 1;
        double time = 0;
        Color clearColor = Color::clear();
        // When set, only what lies behind this layer is drawn: drawing ends where the layer would
        // begin, so neither it, its sublayers nor anything in front of it shows.
        const Layer* stopAt = nullptr;
    };

    // An RGBA image of the frame (alpha not premultiplied), at the frame's scale.
    Result<std::shared_ptr<Image>> renderImage(Layer& root, const Frame& frame);
    // Draws the frame over the whole window surface and presents it; `beforePresent` runs once the
    // frame is drawn, just before it goes to the window (a window that maps then shows the frame
    // at once instead of its empty surface while the frame is drawn).
    Status renderToSurface(Layer& root, const Frame& frame, const std::shared_ptr<GLWindowSurface>& surface,
                           const std::function<void()>& beforePresent = {});

    // What the last frame did, for tests and benchmarks.
    struct Statistics {
        int quads = 0;            // rects drawn, clip masks included
        int bitmapsRendered = 0;  // layer contents drawn anew with Cairo
        int texturesCached = 0;   // layer and image textures held after the frame
        int imagesUploaded = 0;   // contents images uploaded as textures
        int imagesMipmapped = 0;  // contents images given mipmaps, drawn smaller than their pixels
    };
    const Statistics& statistics() const { return statistics_; }

    const std::shared_ptr<GLContext>& context() const { return context_; }

private:
    struct Impl;
    explicit Compositor(std::shared_ptr<GLContext> context);
    Status draw(Layer& root, const Frame& frame, int width, int height);

    std::shared_ptr<GLContext> context_;
    std::unique_ptr<Impl> impl_;
    Statistics statistics_;
};

}  // namespace pf
