/*
 * Hands out framebuffers by attachment, level and type, making a GL framebuffer only when none can
 * be reused. Both public getters build a key and meet in fboWithDescriptor(), which tries a living
 * framebuffer first, then a parked one of the current context, then the maker it was given. park()
 * fills the waiting map and forgetAttachment() empties it by GL name. The lock guards both maps
 * but is released before calls to the maker, the attachment or the deletion queue.
 */
#include "MVEngine/gpu/MVFboPool.h"

#include <optional>
#include <vector>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVRenderbuffer.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"

std::size_t MVFboAttachmentDescriptor::hash() const {
    // Texture 5 at level 1 gives 3553 + 20 + 65536 = 69109. Different keys may share a hash (name
    // 16384 at level 0 equals name 0 at level 1), which the maps here don't mind: they are ordered
    // by comparing the fields.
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
    // A null texture gets name 0 and still goes on to the maker, which is where the argument is
    // checked.
    MVFboAttachmentDescriptor descriptor(GL_TEXTURE_2D, texture ? texture->name() : 0, level);
    return fboWithDescriptor(descriptor, texture, [&] { return MVFbo::fboWithTexture(texture, level); });
}

std::shared_ptr<MVFbo> MVFboPool::fboWithRenderbuffer(const std::shared_ptr<MVRenderbuffer>& renderbuffer) {
    MVFboAttachmentDescriptor descriptor(GL_RENDERBUFFER, renderbuffer ? renderbuffer->name() : 0, 0);
    return fboWithDescriptor(descriptor, renderbuffer, [&] { return MVFbo::fboWithRenderbuffer(renderbuffer); });
}

std::shared_ptr<MVFbo> MVFboPool::fboWithDescriptor(const MVFboAttachmentDescriptor& descriptor,
                                                    const std::shared_ptr<MVFboWritableAttachment>& attachment,
                                                    const std::function<std::shared_ptr<MVFbo>()>& make) {
    auto context = MVGLContext::currentContext();
    std::optional<Parked> reusable;
    {
        std::lock_guard guard(lock_);
        auto it = attachmentDescriptorToFbo_.find(descriptor);
        if (it != attachmentDescriptorToFbo_.end())
            if (auto living = it->second.lock()) return living;
        auto parked = parked_.find(descriptor);
        // Name 0 stands for no GL object, so nothing parked is reused under it.
        if (parked != parked_.end() && attachment && descriptor.name() != 0) {
            // A parked framebuffer is reused only by the context that made it.
            if (parked->second.context.lock() == context) reusable = parked->second;
            // Taking the entry out hands the GL framebuffer to exactly one MVFbo; left in, it
            // could be given out again while in use.
            if (reusable) parked_.erase(parked);
        }
    }
    std::shared_ptr<MVFbo> fbo;
    if (reusable) {
        // Still attached and complete: it was checked when it was made, and the attachment has
        // not changed since (its going would have released the framebuffer).
        fbo = std::make_shared<MVFbo>();
        fbo->writableAttachment_ = attachment;
        fbo->level_ = static_cast<int>(descriptor.level());
        fbo->framebuffer_ = reusable->framebuffer;
        fbo->context_ = reusable->context;
    } else {
        fbo = make();
    }
    auto self = std::static_pointer_cast<MVFboPool>(shared_from_this());
    fbo->pool_ = self;
    // Registering here is what lets the attachment reach forgetAttachment() later; without it a
    // parked framebuffer would outlive its texture and could match a new texture given the same GL
    // name.
    if (attachment) attachment->addFramebufferPool(self);
    std::lock_guard guard(lock_);
    // Dead entries are swept here so that the map does not grow with every texture ever drawn to.
    std::erase_if(attachmentDescriptorToFbo_, [](const auto& entry) { return entry.second.expired(); });
    attachmentDescriptorToFbo_[descriptor] = fbo;
    return fbo;
}

std::size_t MVFboPool::entryCount() const {
    std::lock_guard guard(lock_);
    return attachmentDescriptorToFbo_.size();
}

std::size_t MVFboPool::parkedCount() const {
    std::lock_guard guard(lock_);
    return parked_.size();
}

void MVFboPool::park(const MVFboAttachmentDescriptor& descriptor, unsigned framebuffer,
                     std::weak_ptr<MVGLContext> context) {
    Parked replaced{0, {}};
    {
        std::lock_guard guard(lock_);
        // The context is copied, not moved, because the argument is built even when the key is
        // already there, and the branch below still needs it.
        auto [it, inserted] = parked_.try_emplace(descriptor, Parked{framebuffer, context});
        if (!inserted) {
            // One framebuffer waits per key: the newer stays and the older goes to the deletion
            // queue once the lock is released.
            replaced = it->second;
            it->second = Parked{framebuffer, std::move(context)};
        }
    }
    MVGLDeletionQueue::releaseOwned(MVGLObjectType::Framebuffer, replaced.framebuffer, replaced.context);
}

void MVFboPool::forgetAttachment(std::uint64_t type, std::uint32_t name) {
    std::vector<Parked> released;
    {
        std::lock_guard guard(lock_);
        for (auto it = parked_.begin(); it != parked_.end();) {
            // The level is left out of the test on purpose of the match: with texture 7 parked at
            // levels 0 and 2, both entries go.
            if (it->first.type() == type && it->first.name() == name) {
                released.push_back(it->second);
                it = parked_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Parked& parked : released)
        MVGLDeletionQueue::releaseOwned(MVGLObjectType::Framebuffer, parked.framebuffer, parked.context);
}
