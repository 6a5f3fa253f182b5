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
    // Returns once the X server has drawn every frame presented so far. A frame goes to the
    // server over the GL driver's own connection, and the swap does not wait for it to be drawn;
    // the server orders requests only within a connection, so another client that reads the
    // window's pixels (a screenshot) may be answered before the last frame's image is drawn.
    // Mesa's X11 platform answers a window surface's size by asking the server over that same
    // connection, and the server answers only after the requests sent before it. Any thread.
    Status waitUntilDrawnByServer() const;

    void* handle() const { return surface_; }
    std::string description() const override;

private:
    explicit GLWindowSurface(void* surface) : surface_(surface) {}
    void* surface_;
};

}  // namespace pf
