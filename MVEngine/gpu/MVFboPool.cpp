#include "MVEngine/gpu/MVFboPool.h"

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVRenderbuffer.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"

std::size_t MVFboAttachmentDescriptor::hash() const {
    return static_cast<std::size_t>(type_ + static_cast<std::uint32_t>(name_ * 4u) + level_ * 65536u);
}

std::string MVFboAttachmentDescriptor::description() const {
    return MVStringWithFormat("<MVFboAttachmentDescriptor: %p, type: %lu, name: %d, level: %lu>",
                              static_cast<const void*>(this), static_cast<unsigned long>(type_),
                              static_cast<int>(name_), static_cast<unsigned long>(level_));
}

std::shared_ptr<MVFboPool> MVFboPool::currentPool() {
    auto context = MVGLContext::currentContext();
    return context ? context->fboPool() : nullptr;
}

std::shared_ptr<MVFboPool> MVFboPool::poolOfCurrentContext() {
    auto pool = currentPool();
    MVAssert(pool, "Framebuffers need a current context");
    return pool;
}

std::shared_ptr<MVFbo> MVFboPool::fboWithTexture(const std::shared_ptr<MVTexture>& texture, unsigned level) {
    MVFboAttachmentDescriptor descriptor(GL_TEXTURE_2D, texture ? texture->name() : 0, level);
    return fboWithDescriptor(descriptor, [&] { return MVFbo::fboWithTexture(texture, level); });
}

std::shared_ptr<MVFbo> MVFboPool::fboWithRenderbuffer(const std::shared_ptr<MVRenderbuffer>& renderbuffer) {
    MVFboAttachmentDescriptor descriptor(GL_RENDERBUFFER, renderbuffer ? renderbuffer->name() : 0, 0);
    return fboWithDescriptor(descriptor, [&] { return MVFbo::fboWithRenderbuffer(renderbuffer); });
}

std::shared_ptr<MVFbo> MVFboPool::fboWithDescriptor(const MVFboAttachmentDescriptor& descriptor,
                                                    const std::function<std::shared_ptr<MVFbo>()>& make) {
    auto it = attachmentDescriptorToFbo_.find(descriptor);
    if (it != attachmentDescriptorToFbo_.end())
        if (auto living = it->second.lock()) return living;
    auto fbo = make();
    // Dead entries are swept here so that the map does not grow with every texture ever drawn to.
    std::erase_if(attachmentDescriptorToFbo_, [](const auto& entry) { return entry.second.expired(); });
    attachmentDescriptorToFbo_[descriptor] = fbo;
    return fbo;
}
