#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/Object.h"

class MVFbo;
class MVFboWritableAttachment;
class MVGLContext;
class MVRenderbuffer;
class MVTexture;

// The key of a pooled framebuffer: what it attaches to.
class MVFboAttachmentDescriptor {
public:
    MVFboAttachmentDescriptor(std::uint64_t type, std::uint32_t name, std::uint64_t level)
        : type_(type), name_(name), level_(level) {}
    std::uint64_t type() const { return type_; }
    std::uint32_t name() const { return name_; }
    std::uint64_t level() const { return level_; }
    bool operator==(const MVFboAttachmentDescriptor&) const = default;
    auto operator<=>(const MVFboAttachmentDescriptor&) const = default;
    std::size_t hash() const;
    std::string description() const;

private:
    std::uint64_t type_;
    std::uint32_t name_;
    std::uint64_t level_;
};

// The framebuffers of one context, keyed by what they attach to. The pool holds the living ones
// weakly: callers keep the framebuffers they get. When a pooled framebuffer goes away its GL
// framebuffer stays attached and waits in the pool for the next request for the same attachment,
// so that repeated clears, read-backs and copies make no framebuffer; it is deleted (in its own
// context) when the attachment goes.
class MVFboPool : public pf::Object {
public:
    // The pool of the calling thread's current context, or nullptr.
    static std::shared_ptr<MVFboPool> currentPool();
    // The same, failing the kit's assertion when the thread has no current context.
    static std::shared_ptr<MVFboPool> poolOfCurrentContext();

    std::shared_ptr<MVFbo> fboWithTexture(const std::shared_ptr<MVTexture>& texture, unsigned level = 0);
    std::shared_ptr<MVFbo> fboWithRenderbuffer(const std::shared_ptr<MVRenderbuffer>& renderbuffer);

    // Entries, living or not (dead ones are dropped when the pool next makes a framebuffer).
    std::size_t entryCount() const;
    // GL framebuffers waiting for reuse.
    std::size_t parkedCount() const;

    // Called by a pooled framebuffer that goes away: keeps its GL framebuffer for reuse.
    void park(const MVFboAttachmentDescriptor& descriptor, unsigned framebuffer, std::weak_ptr<MVGLContext> context);
    // Called when an attachment's GL object goes: its waiting framebuffers are released.
    void forgetAttachment(std::uint64_t type, std::uint32_t name);

private:
    struct Parked {
        unsigned framebuffer;
        std::weak_ptr<MVGLContext> context;
    };
    std::shared_ptr<MVFbo> fboWithDescriptor(const MVFboAttachmentDescriptor& descriptor,
                                             const std::shared_ptr<MVFboWritableAttachment>& attachment,
                                             const std::function<std::shared_ptr<MVFbo>()>& make);

    // Framebuffers are made and reused on the context's thread, parked and forgotten on any.
    mutable std::mutex lock_;
    std::map<MVFboAttachmentDescriptor, std::weak_ptr<MVFbo>> attachmentDescriptorToFbo_;
    std::map<MVFboAttachmentDescriptor, Parked> parked_;
};
