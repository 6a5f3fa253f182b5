/*
 * Marks a point in a context's command stream and lets the CPU or another context wait for it.
 * insert() fills exactly one of two members, fence_ on OpenGL ES 2 and sync_ on OpenGL ES 3, and
 * the queries and waits test which one is set. An object with neither counts as already signaled.
 */
#include "MVEngine/gpu/MVGLSync.h"

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVGLSync> MVGLSync::insert() {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "A fence needs a current context");
    std::shared_ptr<MVGLSync> sync(new MVGLSync());
    sync->sharegroup_ = context->sharegroup();
    sync->context_ = context.get();
    context->executeForOpenGLES2(
        [&] {
            auto fence = pf::GLFence::insert();
            MVAssert(fence.ok(), "Failed inserting a fence: %s", fence.error().debugDescription().c_str());
            sync->fence_ = std::move(*fence);
        },
        [&] { sync->sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); });
    // A bracket already flushes when it closes, so inside one the context only notes that a fence
    // is pending.
    if (context->insideGPUWriteBracket())
        context->noteUnflushedFence();
    else
        glFlush();
    return sync;
}

std::shared_ptr<MVGLSync> MVGLSync::insertAndFlush() {
    auto sync = insert();
    // Outside a bracket the fence was flushed already.
    if (MVGLContext::currentContext()->insideGPUWriteBracket()) glFlush();
    return sync;
}

// The sync object goes to the deletion queue with its share group; no GL call is made here.
MVGLSync::~MVGLSync() {
    if (sync_)
        MVGLDeletionQueue::releaseShared(MVGLObjectType::Sync, reinterpret_cast<std::uintptr_t>(sync_), sharegroup_);
}

bool MVGLSync::isSignaled() const {
    if (fence_) return fence_->isSignaled();
    if (!sync_) return true;
    GLint status = GL_UNSIGNALED;
    glGetSynciv(sync_, GL_SYNC_STATUS, 1, nullptr, &status);
    return status == GL_SIGNALED;
}

unsigned MVGLSync::clientWait() const {
    if (fence_) return fence_->wait() ? GL_CONDITION_SATISFIED : GL_WAIT_FAILED;
    if (!sync_) return GL_ALREADY_SIGNALED;
    // The flush bit sends the calling context's pending commands first, since a fence still unsent
    // there would never signal.
    return glClientWaitSync(sync_, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
}

bool MVGLSync::insertedByCurrentContext() const {
    auto context = MVGLContext::currentContext();
    return context && context.get() == context_;
}

void MVGLSync::waitOnGPU() const {
    if (insertedByCurrentContext()) return;
    if (sync_) {
        // GL accepts only these two values here: no flags and no time limit.
        glWaitSync(sync_, 0, GL_TIMEOUT_IGNORED);
        return;
    }
    // The display's fences of OpenGL ES 2 have no wait on the GPU; the CPU waits instead.
    if (fence_) {
        if (auto waited = fence_->wait(); !waited)
            MVLogWarning("Waiting on another context's fence failed: %s", waited.error().localizedDescription().c_str());
    }
}
