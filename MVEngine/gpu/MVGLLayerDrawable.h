#pragma once

#include <memory>
#include <opencv2/core/types.hpp>
#include <string>

#include "MVEngine/gpu/MVRenderbuffer.h"

namespace pf {
class GLLayer;
class GLSharegroup;
}
class MVGLContext;

// The GL layer of a view as the drawable of a renderbuffer: its size is the pixel size its view
// asks for, and presenting copies the renderbuffer into the layer's drawable texture (made anew
// when the size changes, in the sharegroup of the current context, which must be the toolkit's)
// and hands it to the compositor. The copy keeps GL's rows, which the compositor shows the way a
// window shows its framebuffer.
class MVGLLayerDrawable : public MVRenderbufferDrawable {
public:
    MVGLLayerDrawable(std::shared_ptr<pf::GLLayer> layer, cv::Size size);
    ~MVGLLayerDrawable() override;

    cv::Size drawableSize() const override { return size_; }
    // Needs a current context; the renderbuffer's contents become the layer's.
    void presentRenderbuffer(unsigned renderbuffer) override;
    std::string description() const override;

    const std::shared_ptr<pf::GLLayer>& layer() const { return layer_; }
    // An RGBA texture of the drawable's size, made ahead in `sharegroup` (the toolkit's): the
    // first present that needs new storage gives it to the layer instead of having the layer make
    // one. The drawable owns it until then and releases it in its group if it is never used.
    void setSpareTexture(unsigned texture, std::shared_ptr<pf::GLSharegroup> sharegroup);

private:
    std::shared_ptr<pf::GLLayer> layer_;
    cv::Size size_;
    unsigned spareTexture_ = 0;
    std::shared_ptr<pf::GLSharegroup> spareSharegroup_;
    // The framebuffer the copy reads through, kept from one present to the next in the context
    // that made it (attached anew each time, so that a renderbuffer made since is the one read).
    unsigned framebuffer_ = 0;
    std::weak_ptr<MVGLContext> framebufferContext_;
};
