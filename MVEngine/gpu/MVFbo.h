#pragma once

#include <functional>
#include <memory>
#include <opencv2/core/types.hpp>
#include <optional>
#include <vector>

#include "MVEngine/gpu/MVFboAttachment.h"
#include "MVEngine/gpu/MVGPUResource.h"
#include "platform/runtime/Object.h"

class MVFboPool;
class MVGLContext;
class MVRenderbuffer;
class MVTexture;

// A GL framebuffer with one colour attachment: one level of a texture, or a renderbuffer. Binding
// saves the framebuffer and viewport that were in place and unbinding restores them, so
// framebuffers nest; drawing runs inside the attachment's write bracket. A framebuffer is used
// with the context it was created in (framebuffers are not shared between contexts).
class MVFbo : public pf::Object, public MVGPUResource {
public:
    // Checks the level, the size and that the pixel format is renderable on the context (the
    // current one when none is given), then creates and validates the GL framebuffer.
    static std::shared_ptr<MVFbo> fboWithTexture(const std::shared_ptr<MVTexture>& texture, unsigned level = 0,
                                                 const std::shared_ptr<MVGLContext>& context = nullptr);
    static std::shared_ptr<MVFbo> fboWithRenderbuffer(const std::shared_ptr<MVRenderbuffer>& renderbuffer);
    ~MVFbo() override;

    const std::shared_ptr<MVFboWritableAttachment>& writableAttachment() const { return writableAttachment_; }
    const std::shared_ptr<MVFboWritableAttachment>& attachment() const { return writableAttachment_; }
    int level() const { return level_; }
    unsigned framebuffer() const { return framebuffer_; }
    unsigned name() const override { return framebuffer_; }
    int previousFramebuffer() const { return previousFramebuffer_; }
    // None while not bound.
    const std::optional<cv::Rect2d>& previousViewport() const { return previousViewport_; }
    bool bound() const { return bound_; }
    cv::Size2d size() const;
    MVGLPixelFormat pixelFormat() const;
    MVVector4 fillColor() const;
    unsigned attachmentType() const;

    void bind() override;
    void unbind() override;
    // Runs the block with the framebuffer bound; an outermost bind runs it with the scissor test
    // off and renderingToScreen off, both restored afterwards.
    void bindAndExecute(const std::function<void()>& block) override;
    // Draws into the attachment: bindAndExecute() inside the attachment's write bracket.
    void bindAndDraw(const std::function<void()>& block);
    void bindAndDrawOnScreen(const std::function<void()>& block);
    // Clears the colour buffer and records the colour as the attachment's fill colour; a clear while
    // the scissor test is on is a write of the scissored pixels and records no fill colour.
    void clearWithColor(MVVector4 color);
    // Sets every pixel of the rectangles (in the attachment's pixels, parts outside it ignored) to
    // zero: transparent black. A write like a draw, that records no fill colour. Where the context
    // clears a texture's region directly (GL_EXT_clear_texture) no draw runs; elsewhere each
    // rectangle is a clear inside its scissor box. The GL state is left as it was either way.
    void clearRectsToZero(const std::vector<cv::Rect>& rects);
    // Tells GL that the contents of these attachments (GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT,
    // ...) of the bound framebuffer are not needed any more, so that they need not be kept: by
    // framebuffer invalidation on OpenGL ES 3, by the discard extension on OpenGL ES 2 where the
    // implementation has it (the hint is dropped otherwise). Needs a current context.
    static void invalidateAttachmentsOfBoundFramebuffer(const std::vector<unsigned>& attachments);

    std::string description() const override;
    // The attachment's image for a debugger, if it gives one.
    std::shared_ptr<pf::Image> debugQuickLookObject() const;

    MVFbo() = default;

private:
    void setContextWithRenderingToScreen(bool renderingToScreen, const std::function<void()>& block);
    void createFramebuffer();
    void attachAttachment();
    static void verifyTextureAsRenderTarget(const MVTexture& texture, MVGLContext& context);

    friend class MVFboPool;

    std::shared_ptr<MVFboWritableAttachment> writableAttachment_;
    // The pool that made the framebuffer keeps the GL framebuffer when it goes.
    std::weak_ptr<MVFboPool> pool_;
    // Framebuffer names belong to the context that made them; the GL framebuffer is deleted only
    // while that context is current (otherwise it goes with the context).
    std::weak_ptr<MVGLContext> context_;
    int level_ = 0;
    unsigned framebuffer_ = 0;
    int previousFramebuffer_ = 0;
    std::optional<cv::Rect2d> previousViewport_;
    bool bound_ = false;
};
