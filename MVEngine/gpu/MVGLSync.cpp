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
    context->executeForOpenGLES2(
        [&] {
            auto fence = pf::GLFence::insert();
            MVAssert(fence.ok(), "Failed inserting a fence: %s", fence.error().debugDescription().c_str());
            sync->fence_ = std::move(*fence);
        },
        [&] { sync->sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); });
    glFlush();
    return sync;
}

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
    return glClientWaitSync(sync_, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
}
