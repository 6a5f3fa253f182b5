// SDL's window-system header pulls in Xlib, whose macros (Status, None, Bool...) would rename our
// own types; it comes first and its macros are dropped before anything else is included.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#undef Status
#undef None
#undef Bool
#undef True
#undef False
#undef Success
#undef Always

#include "platform/graphics/GLWindowSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "platform/graphics/GLContext.h"
#include "platform/graphics/GLDisplay.h"

namespace pf {

namespace {

Error surfaceError(const std::string& what) {
    return Error(GLErrorDomain, GLErrorSurfaceCreationFailed, what);
}

// Gives 0 when there is no display and also when EGL refuses the query, so a size of 0 from
// width() or height() can mean that EGL had no answer.
EGLint querySurface(void* surface, EGLint attribute) {
    EGLint value = 0;
    if (auto display = GLDisplay::shared()) eglQuerySurface((*display)->handle(), surface, attribute, &value);
    return value;
}

}  // namespace

// Every check comes before the surface is created, so the early returns have nothing to release.
Result<std::shared_ptr<GLWindowSurface>> GLWindowSurface::withWindow(SDL_Window* window) {
    if (!window) return surfaceError("No window was given for a GL surface");
    auto display = GLDisplay::shared();
    if (!display) return display.error();
    if (!(*display)->hasWindowSystem() || !(*display)->windowConfig())
        return surfaceError("The GL display has no window system: windows cannot be drawn into");

    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the struct the caller was built with, and
    // the call below fails when it is not filled in.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info))
        return surfaceError(std::string("The window system of the window is unknown: ") + SDL_GetError());
    // The window data is a union whose x11 member holds a meaningful id just for this subsystem,
    // so the test must come before the id is read.
    if (info.subsystem != SDL_SYSWM_X11)
        return surfaceError("GL surfaces are made only for X11 windows, and this window is not one");

    // The X11 platform takes a pointer to the window's id.
    ::Window native = info.info.x11.window;
    // The null attribute list takes EGL's defaults, under which a window surface is drawn through
    // its back buffer and shown by a swap.
    EGLSurface surface =
        eglCreatePlatformWindowSurface((*display)->handle(), (*display)->windowConfig(), &native, nullptr);
    if (surface == EGL_NO_SURFACE)
        return surfaceError("Failed creating a GL surface for the window (" + GLDisplay::lastErrorName() + ")");
    return std::shared_ptr<GLWindowSurface>(new GLWindowSurface(surface));
}

GLWindowSurface::~GLWindowSurface() {
    // A surface is current only while a thread record holds it, so none is current here.
    if (auto display = GLDisplay::shared()) eglDestroySurface((*display)->handle(), surface_);
}

int GLWindowSurface::width() const {
    return querySurface(surface_, EGL_WIDTH);
}

int GLWindowSurface::height() const {
    return querySurface(surface_, EGL_HEIGHT);
}

Status GLWindowSurface::present() {
    // Surfaces are compared by address. The test turns a call from the wrong thread, or with
    // another surface current, into an error in words before EGL is asked to swap.
    if (GLContext::currentSurface().get() != this)
        return Error(GLErrorDomain, GLErrorPresentFailed,
                     std::string("The surface is not current on this thread"));
    auto display = GLDisplay::shared();
    if (!display) return display.error();
    if (!eglSwapBuffers((*display)->handle(), surface_))
        return Error(GLErrorDomain, GLErrorPresentFailed,
                     "Failed presenting the window surface (" + GLDisplay::lastErrorName() + ")");
    return {};
}

// The width itself is thrown away; the query is made for its round trip to the server. It calls
// EGL directly because querySurface() would turn a failure into 0 and lose the error that this
// method has to report.
Status GLWindowSurface::waitUntilDrawnByServer() const {
    auto display = GLDisplay::shared();
    if (!display) return display.error();
    EGLint width = 0;
    if (!eglQuerySurface((*display)->handle(), surface_, EGL_WIDTH, &width))
        return Error(GLErrorDomain, GLErrorPresentFailed,
                     "Failed asking the window system for the window's size (" + GLDisplay::lastErrorName() + ")");
    return {};
}

std::string GLWindowSurface::description() const {
    char text[80];
    // Asks EGL twice, so while the window is being resized the two numbers may come from different
    // moments. With an 18-character pointer and two 11-character numbers the text has 64
    // characters, which fits the buffer.
    std::snprintf(text, sizeof text, "<GLWindowSurface: %p, %d x %d>", static_cast<const void*>(this), width(),
                  height());
    return text;
}

}  // namespace pf
