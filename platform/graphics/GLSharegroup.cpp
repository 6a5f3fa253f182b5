/*
 * Makes a share group by creating an EGL context to stand for it, and destroys that context with
 * the group.
 */
#include "platform/graphics/GLSharegroup.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "platform/graphics/GLDisplay.h"

namespace pf {

Result<std::shared_ptr<GLSharegroup>> GLSharegroup::make() {
    auto display = GLDisplay::shared();
    if (!display) return display.error();
    // The bound API is state of the calling thread, and eglCreateContext makes a context for
    // whichever API is bound, so this has to come first.
    eglBindAPI(EGL_OPENGL_ES_API);
    // The lowest API version: a member of either version can share with it.
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_NONE};
    // Sharing with EGL_NO_CONTEXT starts a new group; later members join by naming this context's
    // handle.
    EGLContext root = eglCreateContext((*display)->handle(), (*display)->contextConfig(), EGL_NO_CONTEXT, attributes);
    if (root == EGL_NO_CONTEXT)
        return Error(GLErrorDomain, GLErrorContextCreationFailed,
                     "Failed creating the context of a new sharegroup (" + GLDisplay::lastErrorName() + ")");
    return std::shared_ptr<GLSharegroup>(new GLSharegroup(root));
}

GLSharegroup::~GLSharegroup() {
    if (auto display = GLDisplay::shared()) eglDestroyContext((*display)->handle(), root_);
}

std::string GLSharegroup::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<GLSharegroup: %p>", static_cast<const void*>(this));
    return text;
}

}  // namespace pf
