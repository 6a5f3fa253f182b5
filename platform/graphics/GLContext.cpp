/*
 * Creates OpenGL ES contexts on the process's EGL display and records, per thread, which context
 * and window surface are current. Creation checks the version against the process-wide limit
 * before it touches EGL, then joins the given sharegroup or a new one. Switching changes EGL's
 * binding first and the thread's record second, so a refused switch leaves the record as it was.
 * The getters for the current context and surface read that record and make no EGL call.
 */
#include "platform/graphics/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/graphics/GLDisplay.h"
#include "platform/graphics/GLWindowSurface.h"

namespace pf {

namespace {

// What the calling thread has made current. Released with the thread, which also hands the
// thread's EGL state back, so that a context current on a finished thread can be used elsewhere.
struct ThreadRecord {
    // The surface is recorded only together with a context, and stays null when that context draws
    // without one.
    std::shared_ptr<GLContext> context;
    std::shared_ptr<GLWindowSurface> surface;

    ~ThreadRecord() {
        if (!context) return;
        auto display = GLDisplay::shared();
        // Unbinding comes before the references are dropped: EGL puts off destroying a context or
        // surface that is still current, and dropping the last reference runs eglDestroyContext.
        if (display) eglMakeCurrent((*display)->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        surface.reset();
        context.reset();
        // This comes last because the destructors run by the resets above may still call EGL on
        // this thread.
        if (display) eglReleaseThread();
    }
};

ThreadRecord& threadRecord() {
    thread_local ThreadRecord record;
    return record;
}

// 0: follow the environment; otherwise the version set by setAPILimit.
std::atomic<unsigned> apiLimitOverride{0};

GLRenderingAPI environmentAPILimit() {
    const char* text = std::getenv("QUARVEL_GLES_VERSION");
    if (!text || !*text || std::strcmp(text, "3") == 0) return GLRenderingAPI::OpenGLES3;
    if (std::strcmp(text, "2") == 0) return GLRenderingAPI::OpenGLES2;
    // The variable is read anew on each call, so the flag limits the warning to one per process. A
    // value of "4" warns once and gives OpenGL ES 3 every time.
    static std::once_flag warned;
    std::call_once(warned, [text] {
        std::fprintf(stderr, "QUARVEL_GLES_VERSION=\"%s\" is neither 2 nor 3 and is ignored\n", text);
    });
    return GLRenderingAPI::OpenGLES3;
}

}  // namespace

Result<std::shared_ptr<GLContext>> GLContext::withAPI(GLRenderingAPI api, std::shared_ptr<GLSharegroup> sharegroup) {
    auto version = static_cast<unsigned>(api);
    if (api != GLRenderingAPI::OpenGLES2 && api != GLRenderingAPI::OpenGLES3)
        return Error(GLErrorDomain, GLErrorAPIUnavailable, "Unknown OpenGL ES version " + std::to_string(version));
    // With the limit at 2, asking for 3 fails here (3 > 2) before any EGL call, and a caller's
    // second try with 2 passes.
    if (version > static_cast<unsigned>(apiLimit()))
        return Error(GLErrorDomain, GLErrorAPIUnavailable,
                     "OpenGL ES " + std::to_string(version) + " is not available: contexts are limited to OpenGL ES " +
                         std::to_string(static_cast<unsigned>(apiLimit())));
    auto display = GLDisplay::shared();
    if (!display) return display.error();
    if (!sharegroup) {
        auto made = GLSharegroup::make();
        if (!made) return made.error();
        sharegroup = std::move(*made);
    }
    // The bound API is per-thread EGL state that eglCreateContext reads, so it is set on whichever
    // thread creates the context.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, static_cast<EGLint>(version), EGL_NONE};
    EGLContext context =
        eglCreateContext((*display)->handle(), (*display)->contextConfig(), sharegroup->shareHandle(), attributes);
    if (context == EGL_NO_CONTEXT)
        return Error(GLErrorDomain, GLErrorContextCreationFailed,
                     "Failed creating an OpenGL ES " + std::to_string(version) + " context (" +
                         GLDisplay::lastErrorName() + ")");
    return std::shared_ptr<GLContext>(new GLContext(context, api, std::move(sharegroup)));
}

GLContext::~GLContext() {
    // A context is current only while a thread record holds it, so none is current here.
    if (auto display = GLDisplay::shared()) eglDestroyContext((*display)->handle(), context_);
}

Status GLContext::setCurrentContext(std::shared_ptr<GLContext> context, std::shared_ptr<GLWindowSurface> surface) {
    auto& record = threadRecord();
    auto display = GLDisplay::shared();
    if (!context) {
        if (display && record.context)
            eglMakeCurrent((*display)->handle(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        record.context.reset();
        record.surface.reset();
        return {};
    }
    if (!display) return display.error();
    EGLSurface drawable = surface ? surface->handle() : EGL_NO_SURFACE;
    if (!eglMakeCurrent((*display)->handle(), drawable, drawable, context->handle()))
        return Error(GLErrorDomain, GLErrorMakeCurrentFailed,
                     "Failed making " + context->description() + " current (" + GLDisplay::lastErrorName() + ")");
    // Replacing the old references may destroy the previous context; by now EGL has switched away
    // from it, so it is no longer current.
    record.context = std::move(context);
    record.surface = std::move(surface);
    return {};
}

std::shared_ptr<GLContext> GLContext::currentContext() {
    return threadRecord().context;
}

std::shared_ptr<GLWindowSurface> GLContext::currentSurface() {
    return threadRecord().surface;
}

GLRenderingAPI GLContext::apiLimit() {
    // An override, once stored, wins over the environment; 0 can mark its absence because the
    // enum's versions are 2 and 3.
    unsigned limit = apiLimitOverride.load();
    return limit ? static_cast<GLRenderingAPI>(limit) : environmentAPILimit();
}

void GLContext::setAPILimit(std::optional<GLRenderingAPI> limit) {
    apiLimitOverride.store(limit ? static_cast<unsigned>(*limit) : 0);
}

std::string GLContext::description() const {
    char text[80];
    std::snprintf(text, sizeof text, "<GLContext: %p, API: OpenGL ES %u>", static_cast<const void*>(this),
                  static_cast<unsigned>(api_));
    return text;
}

}  // namespace pf
