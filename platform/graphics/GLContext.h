#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/graphics/GLSharegroup.h"
#include "platform/runtime/Object.h"

namespace pf {

class GLWindowSurface;

// The OpenGL ES versions a context can be created for; the numbers are the versions themselves.
enum class GLRenderingAPI : unsigned { OpenGLES2 = 2, OpenGLES3 = 3 };

// One OpenGL ES context on the process's EGL display, member of a sharegroup. A context is made
// current per thread, without a surface (drawing goes to framebuffer objects) or with a window
// surface; each thread keeps a strong reference to its current context, and one context is current
// on at most one thread at a time.
class GLContext : public Object {
public:
    ~GLContext() override;

    // A context for exactly the given API in the given sharegroup, or in a new sharegroup when none
    // is given. Fails when EGL cannot make such a context or the API is above apiLimit(); callers
    // that can work with either version try 3 and then 2.
    static Result<std::shared_ptr<GLContext>> withAPI(GLRenderingAPI api,
                                                      std::shared_ptr<GLSharegroup> sharegroup = nullptr);

    // The API the context was created for. Mesa hands out an OpenGL ES 3.2 context whichever
    // version is asked for; the context still reports the version its user asked for, so that code
    // written for both versions takes the branch it would take on a device with only that version.
    GLRenderingAPI api() const { return api_; }
    const std::shared_ptr<GLSharegroup>& sharegroup() const { return sharegroup_; }

    // Makes the context current on the calling thread, drawing into the given window surface or,
    // without one, into no default framebuffer at all. A null context leaves the thread without a
    // current context. On failure (the context is current on another thread, the surface belongs
    // to another thread) the thread's current context and surface stay as they were.
    static Status setCurrentContext(std::shared_ptr<GLContext> context,
                                    std::shared_ptr<GLWindowSurface> surface = nullptr);
    // The calling thread's current context and surface, or null.
    static std::shared_ptr<GLContext> currentContext();
    static std::shared_ptr<GLWindowSurface> currentSurface();

    // The highest API that new contexts may be created for: OpenGL ES 3 unless the environment
    // variable QUARVEL_GLES_VERSION is "2" or setAPILimit() says otherwise. Limiting it to 2
    // stands in for a device without OpenGL ES 3.
    static GLRenderingAPI apiLimit();
    // Overrides the environment for the rest of the process; nullopt goes back to it.
    static void setAPILimit(std::optional<GLRenderingAPI> limit);

    // The EGL context, for the window surface and fence code of this layer.
    void* handle() const { return context_; }

    std::string description() const override;

private:
    GLContext(void* context, GLRenderingAPI api, std::shared_ptr<GLSharegroup> sharegroup)
        : context_(context), api_(api), sharegroup_(std::move(sharegroup)) {}

    void* context_;
    GLRenderingAPI api_;
    std::shared_ptr<GLSharegroup> sharegroup_;
};

}  // namespace pf
