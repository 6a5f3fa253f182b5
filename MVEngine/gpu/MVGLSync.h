#pragma once

#include <memory>

#include "platform/graphics/GLFence.h"

namespace pf {
class GLSharegroup;
}

typedef struct __GLsync* GLsync;

// A fence behind the GL commands issued so far in the calling thread's current context. On
// OpenGL ES 3 it is a GL sync object; on OpenGL ES 2 it is a fence of the platform's display,
// which stands in for the sync objects of the ES 2 extension. Either kind is shared by every
// context of the sharegroup, so a fence inserted by one context is waited for on another.
class MVGLSync {
public:
    // Inserts a fence into the current context's command stream. The context is flushed once per
    // pass: at once outside a GPU write bracket, else when the outermost bracket closes, so that
    // a wait from another context never waits for commands that were never sent.
    static std::shared_ptr<MVGLSync> insert();
    // The same, with the context's commands sent at once also inside a GPU write bracket: for a
    // fence that another context waits for before this context's bracket closes.
    static std::shared_ptr<MVGLSync> insertAndFlush();

    ~MVGLSync();
    MVGLSync(const MVGLSync&) = delete;
    MVGLSync& operator=(const MVGLSync&) = delete;

    bool isSignaled() const;
    // Waits without a time limit. The result is one of GL_ALREADY_SIGNALED, GL_CONDITION_SATISFIED,
    // GL_TIMEOUT_EXPIRED and GL_WAIT_FAILED.
    unsigned clientWait() const;
    // Makes the current context's later commands wait on the GPU for the fence (no CPU wait). Does
    // nothing in the context that inserted it, whose commands run in order anyway.
    void waitOnGPU() const;
    // Whether the calling thread's current context inserted the fence.
    bool insertedByCurrentContext() const;

private:
    MVGLSync() = default;
    GLsync sync_ = nullptr;
    // The inserting context, compared by address only.
    const void* context_ = nullptr;
    // Sync objects belong to the share group they were made in.
    std::weak_ptr<pf::GLSharegroup> sharegroup_;
    std::unique_ptr<pf::GLFence> fence_;
};
