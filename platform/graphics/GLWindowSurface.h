#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/runtime/Object.h"

struct SDL_Window;

namespace pf {

// An EGL window surface over an SDL window, the default framebuffer that a context draws into
// when it is made current with it (GLContext::setCurrentContext). Only a display with a window
// system can make one; headless processes draw into framebuffer objects instead.
class GLWindowSurface : public Object {
public:
    ~GLWindowSurface() override;

    // The window must outlive the surface.
    static Result<std::shared_ptr<GLWindowSurface>> withWindow(SDL_Window* window);

    // Size of the surface in pixels, as EGL reports it now (it follows the window).
    int width() const;
    int height() const;

    // Shows what was drawn. The surface must be the calling thread's current surface.
    Status present();

    void* handle() const { return surface_; }
    std::string description() const override;

private:
    explicit GLWindowSurface(void* surface) : surface_(surface) {}
    void* surface_;
};

}  // namespace pf
