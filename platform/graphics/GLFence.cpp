/*
 * Puts EGL fence syncs into the command stream and asks about them later through the process's one
 * display. insert() needs a current context, while the status query, the wait and the destructor
 * work from the display and the stored sync alone.
 */
#include "platform/graphics/GLFence.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/graphics/GLContext.h"
#include "platform/graphics/GLDisplay.h"

namespace pf {

namespace {
Error syncError(const std::string& what) {
    return Error(GLErrorDomain, GLErrorSyncFailed, what);
}
}  // namespace

Result<std::unique_ptr<GLFence>> GLFence::insert() {
    if (!GLContext::currentContext()) return syncError("A fence needs a current context on the calling thread");
    auto display = GLDisplay::shared();
    if (!display) return display.error();
    EGLSync sync = eglCreateSync((*display)->handle(), EGL_SYNC_FENCE, nullptr);
    if (sync == EGL_NO_SYNC) return syncError("Failed inserting a fence (" + GLDisplay::lastErrorName() + ")");
    return std::unique_ptr<GLFence>(new GLFence(sync));
}

GLFence::~GLFence() {
    if (auto display = GLDisplay::shared()) eglDestroySync((*display)->handle(), sync_);
}

bool GLFence::isSignaled() const {
    auto display = GLDisplay::shared();
    // Starts as unsignalled, so a missing display or a failed query reads as "not reached yet" and
    // cannot be told from a pending fence.
    EGLAttrib status = EGL_UNSIGNALED;
    return display && eglGetSyncAttrib((*display)->handle(), sync_, EGL_SYNC_STATUS, &status) && status == EGL_SIGNALED;
}

Status GLFence::wait(std::optional<std::chrono::nanoseconds> timeout) const {
    auto display = GLDisplay::shared();
    if (!display) return display.error();
    // A negative timeout becomes 0, a plain poll: cast to the unsigned EGLTime, -1 would turn into
    // the largest value, which is EGL_FOREVER.
    EGLTime limit = timeout ? static_cast<EGLTime>(std::max<std::int64_t>(timeout->count(), 0)) : EGL_FOREVER;
    // Unflushed commands might never reach the GPU, and an unlimited wait for their fence would
    // not end.
    EGLint flags = GLContext::currentContext() ? EGL_SYNC_FLUSH_COMMANDS_BIT : 0;
    EGLint result = eglClientWaitSync((*display)->handle(), sync_, flags, limit);
    if (result == EGL_TIMEOUT_EXPIRED) return syncError("The fence was not reached in time");
    if (result == EGL_FALSE) return syncError("Failed waiting for a fence (" + GLDisplay::lastErrorName() + ")");
    return {};
}

}  // namespace pf
