/*
 * Shows a renderbuffer on a layer by copying its pixels into the layer's drawable texture and
 * presenting that. The copy reads through a framebuffer kept between calls and remade when another
 * context is current. A spare texture can be handed in beforehand to become the drawable's storage
 * instead of a new allocation. GL names still held are released through the deletion queue, so
 * destruction needs no particular current context.
 */
#include "MVEngine/gpu/MVGLLayerDrawable.h"

#include <utility>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/ui/render/GLLayer.h"

MVGLLayerDrawable::MVGLLayerDrawable(std::shared_ptr<pf::GLLayer> layer, cv::Size size)
    : layer_(std::move(layer)), size_(size) {
    MVParameterAssert(layer_);
}

MVGLLayerDrawable::~MVGLLayerDrawable() {
    if (spareTexture_) MVGLDeletionQueue::releaseShared(MVGLObjectType::Texture, spareTexture_, spareSharegroup_);
    // A framebuffer belongs to one context, so it is released against that context, unlike the
    // spare texture, which goes by its share group.
    MVGLDeletionQueue::releaseOwned(MVGLObjectType::Framebuffer, framebuffer_, framebufferContext_);
}

// Takes ownership of the texture; a spare that was never used is released first, and 0 just clears
// the slot.
void MVGLLayerDrawable::setSpareTexture(unsigned texture, std::shared_ptr<pf::GLSharegroup> sharegroup) {
    if (spareTexture_) MVGLDeletionQueue::releaseShared(MVGLObjectType::Texture, spareTexture_, spareSharegroup_);
    spareTexture_ = texture;
    spareSharegroup_ = std::move(sharegroup);
}

void MVGLLayerDrawable::presentRenderbuffer(unsigned renderbuffer) {
    // The drawable needs storage of exactly this size before the copy, because
    // `glCopyTexSubImage2D` writes into existing storage and allocates none.
    if (layer_->drawableWidth() != size_.width || layer_->drawableHeight() != size_.height) {
        // The copy below replaces every texel, so the spare's contents never show.
        const unsigned spare = std::exchange(spareTexture_, 0u);
        // The spare's name is already cleared here, so once the layer adopts the texture the
        // destructor does not release it as well.
        const pf::Status allocated =
            spare ? layer_->adoptDrawable(spare, size_.width, size_.height, std::move(spareSharegroup_))
                  : layer_->allocateDrawable(size_.width, size_.height);
        MVAssert(allocated.ok(), "The layer's drawable could not be made: %s",
                 allocated.error().debugDescription().c_str());
    }
    // Both bindings are remembered and put back because these direct GL calls bypass the context's
    // cached setters.
    GLint previousFramebuffer = 0, previousTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Presenting needs a current context");
    // The context is held weakly, so one that has gone locks to null and also leads to a new
    // framebuffer. On the first call the name is 0, which `releaseOwned` ignores.
    if (framebuffer_ == 0 || framebufferContext_.lock() != context) {
        MVGLDeletionQueue::releaseOwned(MVGLObjectType::Framebuffer, framebuffer_, framebufferContext_);
        framebuffer_ = 0;
        glGenFramebuffers(1, &framebuffer_);
        framebufferContext_ = context;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindTexture(GL_TEXTURE_2D, layer_->drawableTexture());
    // The source is the renderbuffer attached above: its lower-left `size_` region lands at the
    // texture's origin.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size_.width, size_.height);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    // Checked after the bindings are restored, so an exception leaves the caller's framebuffer and
    // texture bound, and before presenting, so a failed copy is not shown.
    MVGLCheck("Presenting a renderbuffer failed");
    const pf::Status presented = layer_->presentDrawable();
    MVAssert(presented.ok(), "The layer's drawable could not be presented");
}

std::string MVGLLayerDrawable::description() const {
    return MVStringWithFormat("<MVGLLayerDrawable: %p, size: %d x %d>", static_cast<const void*>(this), size_.width,
                              size_.height);
}
