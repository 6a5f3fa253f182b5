#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/runtime/Object.h"

class MVFbo;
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

// The living framebuffers of one context, keyed by what they attach to. The pool holds them
// weakly: callers keep the framebuffers they get, and an entry whose framebuffer went away is
// replaced on the next request.
class MVFboPool : public pf::Object {
public:
    // The pool of the calling thread's current context, or nullptr.
    static std::shared_ptr<MVFboPool> currentPool();
    // The same, failing the kit's assertion when the thread has no current context.
    static std::shared_ptr<MVFboPool> poolOfCurrentContext();

    std::shared_ptr<MVFbo> fboWithTexture(const std::shared_ptr<MVTexture>& texture, unsigned level = 0);
    std::shared_ptr<MVFbo> fboWithRenderbuffer(const std::shared_ptr<MVRenderbuffer>& renderbuffer);

    // Entries, living or not (dead ones are dropped when the pool next makes a framebuffer).
    std::size_t entryCount() const { return attachmentDescriptorToFbo_.size(); }

private:
    std::shared_ptr<MVFbo> fboWithDescriptor(const MVFboAttachmentDescriptor& descriptor,
                                             const std::function<std::shared_ptr<MVFbo>()>& make);

    std::map<MVFboAttachmentDescriptor, std::weak_ptr<MVFbo>> attachmentDescriptorToFbo_;
};
