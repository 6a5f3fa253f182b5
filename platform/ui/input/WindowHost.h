#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/render/Compositor.h"

struct SDL_Window;

namespace pf {

class GLWindowSurface;
class Layer;
class SDLEventTranslator;
class Window;

// A toolkit window's window on the desktop: an SDL2 window with a GL surface that the compositor
// draws into, and the translation of its input. The desktop window is as large as the screen of
// the device profile in pixels, or smaller (fewer pixels per point) when the desktop is smaller.
class WindowHost {
public:
    // Whether windows can be opened: GL has a window system and SDL's video starts.
    static bool isAvailable();
    static Result<std::unique_ptr<WindowHost>> open(Window& window);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    double pixelsPerPoint() const { return pixelsPerPoint_; }
    std::uint32_t windowID() const;
    // Draws and shows a frame. Frames are drawn only when something changed; an idle window
    // presents nothing.
    Status present(Compositor& compositor, Layer& root, const Compositor::Frame& frame);
    // The frames presented so far.
    std::uint64_t presentedFrames() const { return presented_; }
    // The pace of the frames as the desktop gets them, for what measures a wait: from this call
    // on, the longest time between two presented frames (the call itself counting as one), up to
    // now, in milliseconds. A frame counts once its drawing was handed to the desktop.
    void watchFrameGaps();
    double longestFrameGapMilliseconds() const;
    // Returns once the desktop shows every frame presented so far (see
    // GLWindowSurface::waitUntilDrawnByServer): what reads the screen afterwards sees the last one.
    Status waitUntilFramesShown() const;

    // Reads the desktop's pending events and hands each to its window's translator; false when
    // the user asked to quit (closed a window).
    static bool pollEvents(const std::vector<Window*>& windows);
    // Waits up to `seconds` (without limit when infinite) for the desktop's input, or until
    // wakeEventWait is called from any thread; true when input waits to be read by pollEvents.
    static bool waitForEvents(double seconds);
    static void wakeEventWait();

private:
    WindowHost() = default;

    SDL_Window* window_ = nullptr;
    std::shared_ptr<GLWindowSurface> surface_;
    std::unique_ptr<SDLEventTranslator> translator_;
    double pixelsPerPoint_ = 1;
    std::uint64_t presented_ = 0;
    std::chrono::steady_clock::time_point lastPresentedAt_{};
    std::chrono::steady_clock::duration longestFrameGap_{};
};

}  // namespace pf
