#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/foundation/Result.h"

namespace pf {

// A fence in the command stream of the calling thread's current context, signalled when the GPU
// has finished every command issued before it. Fences live on the display, so a fence inserted
// by one context is tested and waited for from any thread, whatever context is current there.
class GLFence {
public:
    ~GLFence();
    GLFence(const GLFence&) = delete;
    GLFence& operator=(const GLFence&) = delete;

    // Fails when the calling thread has no current context.
    static Result<std::unique_ptr<GLFence>> insert();

    bool isSignaled() const;
    // Flushes the calling thread's current context (when there is one, so that a fence of that
    // context is sure to be reached) and waits, at most for the timeout when one is given. An error
    // when the timeout expired or EGL failed.
    Status wait(std::optional<std::chrono::nanoseconds> timeout = std::nullopt) const;

private:
    explicit GLFence(void* sync) : sync_(sync) {}
    void* sync_;
};

}  // namespace pf
