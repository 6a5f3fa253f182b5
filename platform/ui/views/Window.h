#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Screen.h"
#include "platform/ui/views/View.h"

namespace pf {

class Event;
class ViewController;
class WindowHost;

// The root of a view tree on a screen. A window is as large as its screen (from the device
// profile) and hidden until made key and visible; then the frame loop lays it out and, when a
// desktop is there, draws it into a window of its own there (SDL2). Headless, it is drawn on
// request (renderImage). Touches reach it through sendEvent, which routes them to views by hit
// testing.
class Window : public View {
public:
    // A window for the screen (the main screen when none is given).
    static std::shared_ptr<Window> make(std::shared_ptr<Screen> screen = nullptr);
    explicit Window(std::shared_ptr<Screen> screen = nullptr);
    ~Window() override;

    const std::shared_ptr<Screen>& screen() const { return screen_; }
    // Moves the window to another screen (a new device profile): it takes the screen's size and
    // scale, and when the traits differ every view of the window is told of the change.
    void setScreen(std::shared_ptr<Screen> screen);
    // The traits of the screen's device profile.
    TraitCollection traitCollection() const { return traits_; }

    // Shows the window and makes it the key window. On a desktop (a window system for GL and SDL
    // video) it opens there; if that fails the window is shown headless and the reason is logged.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    static std::shared_ptr<Window> keyWindow();
    bool isOnDesktop() const { return host_ != nullptr; }
    WindowHost* host() const { return host_.get(); }

    // A view that fills the window and follows its size.
    const std::shared_ptr<View>& rootView() const { return rootView_; }
    void setRootView(std::shared_ptr<View> view);
    // The controller whose view is the root view; it appears while the window is visible.
    const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Routes an event's touches: a touch that begins goes to the view that the hit test finds
    // (the window itself when none does) and stays with that view through its later phases. Views
    // that do not take several touches, and exclusive-touch views, hold others off (see View).
    // The gesture recognizers of the view and its superviews see the touches first and may hold
    // them back from the view or cancel them (see GestureRecognizer). While the application
    // ignores interaction events no touch begins.
    void sendEvent(const std::shared_ptr<Event>& event);
    // Whether a touch is down on the window: the application's loop then runs in the run loop's
    // tracking mode, so that timers of the default mode wait until the touch ends.
    bool hasActiveTouches() const { return !active_.empty(); }

    // The window as it shows now (laid out, animations at the current time), drawn at its screen's
    // scale over black.
    Result<std::shared_ptr<Image>> renderImage();

    // Called by the frame loop after layout: draws into the desktop window when there is one.
    void displayFrame(double time);

    std::shared_ptr<Responder> nextResponder() const override { return nullptr; }

private:
    struct Active {
        std::shared_ptr<Touch> touch;
        bool toView;
    };
    bool excludedByExclusiveTouch(const View& view) const;
    bool viewTakesAnotherTouch(const View& view) const;

    std::shared_ptr<Screen> screen_;
    TraitCollection traits_;
    std::shared_ptr<View> rootView_;
    std::shared_ptr<ViewController> rootViewController_;
    std::unique_ptr<WindowHost> host_;
    std::vector<Active> active_;
    bool visible_ = false;
};

}  // namespace pf
