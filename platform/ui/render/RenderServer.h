#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Result.h"

namespace pf {

class Clock;
class Compositor;
class DisplayLink;
class Layer;
class Window;

// The toolkit's frame loop on the main thread. A display link on the main run loop (in the common
// modes, so that frames go on while a touch is tracked) runs a frame whenever something visible
// changed and for as long as animations run: animations whose time has come start and end (their
// handlers are told), windows lay out, and windows shown on a display are drawn and presented.
// With nothing to do the link pauses; with a window on the desktop, the main run loop then waits
// for the desktop's input too (besides its timers and performed blocks), and input that arrives
// runs a frame that reads it.
//
// Time is the shared clock's (Clock::shared()): a test that installs a manual clock advances it
// and runs the main run loop, and the frames, animations and completions follow without sleeping.
//
// Layers may be built and drawn with Cairo (renderInContext) on other threads; only the main
// thread's changes schedule frames, and only the main thread's animations advance.
class RenderServer {
public:
    static RenderServer& shared();

    // The current time of the shared clock.
    double now() const;

    // Asks for a frame at the next refresh.
    void setNeedsFrame();
    // Keeps the layer's animations advancing until it has none.
    void addAnimatingLayer(const std::shared_ptr<Layer>& layer);
    bool hasAnimations() const;
    // A layer whose delegate may display it itself, at the next frame's display pass.
    void addPendingDisplay(const std::shared_ptr<Layer>& layer);
    // A layer whose delegate put its display off until the layer shows (a backdrop behind a
    // closed pane): it keeps needing display and is asked again in each later display pass,
    // without asking for frames of its own (what makes it show asks for one).
    void addDisplayAwaitingShow(const std::shared_ptr<Layer>& layer);
    // Runs the display pass now: delegates display the layers that asked for it.
    void displayPendingLayers();
    // Whether a frame is waiting to run.
    bool isFrameScheduled();

    // A picture being made elsewhere (on another thread or context) that a frame will show once
    // it is handed back: while one is held, the screen is not settled although no frame may be
    // scheduled. Made and let go on the main thread.
    class AwaitedPicture {
    public:
        AwaitedPicture();
        ~AwaitedPicture();
        AwaitedPicture(const AwaitedPicture&) = delete;
        AwaitedPicture& operator=(const AwaitedPicture&) = delete;
    };
    bool isAwaitingPictures() const { return awaitedPictures_ > 0; }
    // Nothing on screen is about to change: no animation, no frame scheduled, no picture awaited.
    bool isSettled();

    // Runs a frame now, at the clock's current time.
    void renderFrame();

    // Visible windows; a window registers itself when it is made visible.
    void addWindow(Window* window);
    void removeWindow(Window* window);
    const std::vector<Window*>& windows() const { return windows_; }

    // The compositor shared by the windows and snapshots, made on first use.
    Result<Compositor*> compositor();

    // Called when the user closes a window on the desktop; stops the main run loop unless set.
    void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

private:
    RenderServer() = default;
    void ensureLink();
    void followSharedClock();
    void frame();
    void pollDesktopEvents();
    // While a window is on the desktop, the main run loop waits for its input as well.
    void followDesktop(bool desktop);
    void setInputPending();

    std::shared_ptr<DisplayLink> link_;
    std::shared_ptr<Clock> linkClock_;
    bool needsFrame_ = false;
    bool inFrame_ = false;
    bool inputPending_ = false;
    bool waitsForDesktop_ = false;
    int awaitedPictures_ = 0;
    std::vector<std::weak_ptr<Layer>> animating_;
    std::vector<std::weak_ptr<Layer>> pendingDisplay_;
    std::vector<std::weak_ptr<Layer>> awaitingShow_;
    std::vector<Window*> windows_;
    std::shared_ptr<Compositor> compositor_;
    std::function<void()> quitHandler_;
};

}  // namespace pf
