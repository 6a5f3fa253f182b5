/*
 * Wraps a GL framebuffer with one colour attachment, a texture level or a renderbuffer. The two
 * factory functions check the attachment, then createFramebuffer makes the GL object and binds it
 * through the same path that draws use. Drawing calls nest: bindAndDrawOnScreen goes through
 * bindAndDraw, which goes through bindAndExecute, and the attachment is told of writes and clears
 * on the way. The object belongs to the context that was current when it was made, and bind()
 * insists on that context.
 */
#include "MVEngine/gpu/MVFbo.h"

#include <algorithm>

#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVRenderbuffer.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "platform/graphics/GLDisplay.h"

// The given context is only asked what it can render to; the framebuffer itself is made on the
// current one. The checks come before createFramebuffer, so a refused texture costs no GL object.
std::shared_ptr<MVFbo> MVFbo::fboWithTexture(const std::shared_ptr<MVTexture>& texture, unsigned level,
                                             const std::shared_ptr<MVGLContext>& givenContext) {
    MVParameterAssert(texture);
    MVParameterAssert(static_cast<int>(level) <= texture->maxMipmapLevel());
    if (texture->size() == cv::Size2d(0, 0))
        MVGLException::raise(kMVGLFboInvalidAttachmentException, "Given texture's size is (0, 0)");
    std::shared_ptr<MVGLContext> context = givenContext ? givenContext : MVGLContext::currentContext();
    MVAssert(context, "A framebuffer needs a current context");
    verifyTextureAsRenderTarget(*texture, *context);
    auto fbo = std::make_shared<MVFbo>();
    fbo->writableAttachment_ = texture;
    fbo->level_ = static_cast<int>(level);
    fbo->createFramebuffer();
    return fbo;
}

// The pixel format is not checked beforehand here: a renderbuffer that GL cannot draw to shows up
// as an incomplete framebuffer in createFramebuffer, which raises.
std::shared_ptr<MVFbo> MVFbo::fboWithRenderbuffer(const std::shared_ptr<MVRenderbuffer>& renderbuffer) {
    MVParameterAssert(renderbuffer);
    if (renderbuffer->size() == cv::Size2d(0, 0))
        MVGLException::raise(kMVGLFboInvalidAttachmentException, "Given renderbuffer's size is (0, 0)");
    auto fbo = std::make_shared<MVFbo>();
    fbo->writableAttachment_ = renderbuffer;
    fbo->createFramebuffer();
    return fbo;
}

MVFbo::~MVFbo() {
    if (framebuffer_ == 0) return;
    // A pooled framebuffer waits in its pool for the next request for the same attachment, unless
    // the attachment's GL object is gone already.
    auto pool = pool_.lock();
    // The pool's key is the attachment's type, GL name and level, so a name of 0 could not
    // identify anything. When the pool, the attachment or the context is gone, the framebuffer
    // goes to the deletion queue instead. Once parked, the GL name is the pool's, hence the return
    // before releaseOwned.
    if (pool && writableAttachment_ && writableAttachment_->name() != 0 && !context_.expired()) {
        pool->park(MVFboAttachmentDescriptor(writableAttachment_->attachmentType(), writableAttachment_->name(),
                                             static_cast<std::uint64_t>(level_)),
                   framebuffer_, context_);
        return;
    }
    // Deleting the framebuffer detaches its attachment; nothing needs binding first.
    MVGLDeletionQueue::releaseOwned(MVGLObjectType::Framebuffer, framebuffer_, context_);
}

// The attachment's full size, whatever level is attached; bind() works out the size of a smaller
// level itself.
cv::Size2d MVFbo::size() const {
    return writableAttachment_->size();
}
MVGLPixelFormat MVFbo::pixelFormat() const {
    return writableAttachment_->pixelFormat();
}
MVVector4 MVFbo::fillColor() const {
    return writableAttachment_->fillColor();
}
unsigned MVFbo::attachmentType() const {
    return writableAttachment_->attachmentType();
}

// Bindings are not counted: a second bind() does nothing, which keeps the saved framebuffer and
// viewport from being overwritten with this object's own, and the first unbind() ends the binding.
// The viewport is saved too because it is context state that glBindFramebuffer leaves alone. For a
// 5 by 3 texture at level 1 it becomes 2 by 1, and at level 2 it is 1 by 1, where the shift alone
// would give a height of 0.
void MVFbo::bind() {
    if (bound_) return;
    MVAssert(MVGLContext::currentContext() == context_.lock() && !context_.expired(),
             "A framebuffer is used on a context other than the context that made it");
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer_);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    previousViewport_ = cv::Rect2d(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    cv::Size2d attachmentSize = size();
    // The level's size as GL gives it: halved and rounded down, at least one pixel.
    glViewport(0, 0, std::max(1, static_cast<GLsizei>(attachmentSize.width) >> level_),
               std::max(1, static_cast<GLsizei>(attachmentSize.height) >> level_));
    bound_ = true;
}

// Puts back what bind() found, so nested framebuffers have to be unbound in the reverse order of
// their binding.
void MVFbo::unbind() {
    if (!bound_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer_));
    if (previousViewport_)
        glViewport(static_cast<GLint>(previousViewport_->x), static_cast<GLint>(previousViewport_->y),
                   static_cast<GLsizei>(previousViewport_->width), static_cast<GLsizei>(previousViewport_->height));
    previousFramebuffer_ = 0;
    previousViewport_.reset();
    bound_ = false;
}

void MVFbo::bindAndExecute(const std::function<void()>& block) {
    MVParameterAssert(block);
    // Already bound: the frame that bound it set the rendering target, so only the block runs.
    if (bound_) {
        block();
        return;
    }
    runBound(false, [&] { setContextWithRenderingToScreen(false, block); });
}

// For blocks that change the attachment's pixels: the write is announced to the attachment, which
// bindAndExecute alone does not do.
void MVFbo::bindAndDraw(const std::function<void()>& block) {
    MVParameterAssert(block);
    bindAndExecute([&] { writableAttachment_->writeToAttachmentWithBlock(block); });
}

// The inner state scope overrides the off-screen setting that bindAndExecute made, and also
// applies when the framebuffer was already bound and bindAndExecute set nothing.
void MVFbo::bindAndDrawOnScreen(const std::function<void()>& block) {
    MVParameterAssert(block);
    bindAndDraw([&] { setContextWithRenderingToScreen(true, block); });
}

// Both settings last for the block only. The scissor test goes off because a box set for another
// target is in that target's pixels and would clip this one wrongly; a block that wants clipping
// has to set its box inside.
void MVFbo::setContextWithRenderingToScreen(bool renderingToScreen, const std::function<void()>& block) {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Drawing needs a current context");
    context->executeAndPreserveState([&](MVGLContext& current) {
        current.setRenderingToScreen(renderingToScreen);
        current.setScissorTestEnabled(false);
        block();
    });
}

// When this call does the binding, bindAndExecute has switched the scissor test off and the whole
// attachment is cleared. The scissored branch is for a framebuffer that is already bound, with a
// box set inside that binding.
void MVFbo::clearWithColor(MVVector4 color) {
    bindAndExecute([&] {
        auto context = MVGLContext::currentContext();
        // A clear writes every channel, whatever colour mask the caller left on: a masked clear
        // would leave the old values in the other channels while the attachment records the
        // colour as its fill.
        auto clear = [&] {
            // The mask is put back by hand, as an already bound framebuffer gets no state scope
            // from bindAndExecute.
            const MVGLContextColorMask ambient = context->colorMask();
            context->setColorMask({true, true, true, true});
            context->clearWithColor(color);
            context->setColorMask(ambient);
        };
        // A clear inside a scissor box changes only the pixels in the box: it is a write like any
        // draw, and says nothing about the colour of the whole attachment.
        if (context->scissorTestEnabled())
            writableAttachment_->writeToAttachmentWithBlock(clear);
        else
            writableAttachment_->clearAttachmentWithColor(color, clear);
    });
}

// Rectangles are cut to the attachment first: in a 100 by 100 one, (-10, 0, 30, 20) becomes (0, 0,
// 20, 20), and one fully outside is dropped. If none is left, the method returns before the
// attachment is told of a write.
void MVFbo::clearRectsToZero(const std::vector<cv::Rect>& rects) {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Clearing needs a current context");
    const cv::Size2d size = this->size();
    const cv::Rect whole(0, 0, static_cast<int>(size.width), static_cast<int>(size.height));
    std::vector<cv::Rect> inside;
    inside.reserve(rects.size());
    for (const cv::Rect& rect : rects)
        if (const cv::Rect clipped = rect & whole; !clipped.empty()) inside.push_back(clipped);
    if (inside.empty()) return;

    // A scissored clear is a full draw on some implementations (llvmpipe shades every pixel of
    // the box), several times the cost of filling the texels in place.
    static const auto clearTexSubImage =
        reinterpret_cast<PFNGLCLEARTEXSUBIMAGEEXTPROC>(pf::GLDisplay::procAddress("glClearTexSubImageEXT"));
    // A non-null entry point does not prove support, so the context's extension list is asked as
    // well. The direct call also needs a 2D texture, as it addresses a texture by name, and it
    // clears level 0 only.
    const bool direct = clearTexSubImage && level_ == 0 && attachmentType() == GL_TEXTURE_2D &&
                        context->version() == 3 && context->supportedExtensions().count("GL_EXT_clear_texture");
    if (direct) {
        const MVGLPixelFormat format = pixelFormat();
        const auto texture = static_cast<GLuint>(writableAttachment_->name());
        // No framebuffer is bound on this path, yet the clear still goes through the attachment's
        // write bracket, since the pixels change as in a draw. A null data pointer makes GL fill
        // the box with zeros.
        writableAttachment_->writeToAttachmentWithBlock([&] {
            for (const cv::Rect& rect : inside)
                clearTexSubImage(texture, 0, rect.x, rect.y, 0, rect.width, rect.height, 1, format.formatForVersion(3),
                                 format.precisionForVersion(3), nullptr);
        });
        return;
    }
    bindAndDraw([&] {
        for (const cv::Rect& rect : inside) {
            // The box is set inside bindAndDraw, whose state scope would otherwise have switched
            // the scissor test off again.
            MVRenderState::replace().withScissorBox(cv::Rect2d(rect)).executeInScope([&] {
                context->clearWithColor({0, 0, 0, 0});
            });
        }
    });
}

std::string MVFbo::description() const {
    return MVStringWithFormat("<MVFbo: %p, framebuffer: %u, attachment: %s, level: %d>", static_cast<const void*>(this),
                              framebuffer_, writableAttachment_ ? writableAttachment_->description().c_str() : "(null)",
                              level_);
}

std::shared_ptr<pf::Image> MVFbo::debugQuickLookObject() const {
    return writableAttachment_ ? writableAttachment_->debugQuickLookObject() : nullptr;
}

// The context is recorded before bindAndExecute, because bind() compares it with the current one.
// If a check raises, the half-made object is destroyed by its factory function and the destructor
// disposes of the GL name.
void MVFbo::createFramebuffer() {
    context_ = MVGLContext::currentContext();
    glGenFramebuffers(1, &framebuffer_);
    MVGLCheck("Framebuffer creation failed");
    bindAndExecute([&] {
        attachAttachment();
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            MVGLException::raise(
                kMVGLFboCreationFailedException,
                "Failed creating framebuffer (status: 0x%x, framebuffer: %d, attachment: %s, level: %d)", status,
                framebuffer_, writableAttachment_->description().c_str(), level_);
        MVGLCheck("Error while creating framebuffer");
    });
}

// Acts on the framebuffer that is bound, so it runs inside createFramebuffer's binding. Another
// attachment type attaches nothing, and the completeness check that follows then fails.
void MVFbo::attachAttachment() {
    switch (writableAttachment_->attachmentType()) {
        case GL_TEXTURE_2D:
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, writableAttachment_->name(),
                                   level_);
            MVGLCheck("Failed attaching texture to framebuffer (texture: %s)",
                      writableAttachment_->description().c_str());
            break;
        case GL_RENDERBUFFER:
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      writableAttachment_->name());
            MVGLCheck("Failed attaching renderbuffer to framebuffer (renderbuffer: %s)",
                      writableAttachment_->description().c_str());
            break;
        default:
            break;
    }
}

// Accepts 8-bit unorm outright, and 16-bit and 32-bit float only if the context can render to
// them, each asked separately since a device may offer just the former. Every other combination
// raises.
void MVFbo::verifyTextureAsRenderTarget(const MVTexture& texture, MVGLContext& context) {
    MVGLPixelDataType dataType = texture.dataType();
    MVGLPixelBitDepth bitDepth = texture.bitDepth();
    std::string format = MVGLPixelFormatName(texture.pixelFormat());
    if (dataType == MVGLPixelDataTypeUnorm && bitDepth == MVGLPixelBitDepth8) return;
    if (dataType == MVGLPixelDataTypeFloat && bitDepth == MVGLPixelBitDepth16) {
        if (context.canRenderToHalfFloatTextures()) return;
        MVGLException::raise(
            kMVGLFboInvalidAttachmentException,
            "Given texture has a pixel format %s, which is unsupported as a render target on this device",
            format.c_str());
    }
    if (dataType == MVGLPixelDataTypeFloat && bitDepth == MVGLPixelBitDepth32) {
        if (context.canRenderToFloatTextures()) return;
        MVGLException::raise(
            kMVGLFboInvalidAttachmentException,
            "Given texture has pixel format %s, which is unsupported as a render target on this device",
            format.c_str());
    }
    MVGLException::raise(
        kMVGLFboInvalidAttachmentException,
        "Given texture has an unsupported pixel format %s, which is unsupported as a render target on this device",
        format.c_str());
}

// Works on whichever framebuffer is bound, not on a particular MVFbo. Afterwards the listed
// attachments' contents are undefined, so call it only when nobody will read them again.
void MVFbo::invalidateAttachmentsOfBoundFramebuffer(const std::vector<unsigned>& attachments) {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Invalidating attachments needs a current context");
    if (attachments.empty()) return;
    const auto count = static_cast<GLsizei>(attachments.size());
    context->executeForOpenGLES2(
        [&] {
            static const auto discard =
                reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(pf::GLDisplay::procAddress("glDiscardFramebufferEXT"));
            // Without the extension nothing happens, which is correct too: discarding is a hint
            // that spares memory traffic, and keeping the pixels breaks nothing.
            if (discard && context->supportedExtensions().count("GL_EXT_discard_framebuffer"))
                discard(GL_FRAMEBUFFER, count, attachments.data());
        },
        [&] { glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments.data()); });
}
