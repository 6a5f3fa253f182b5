/*
 * Shows a view tree on a screen, routes touches to the views under them and produces frames,
 * either for the host window or as an image. Showing the window opens a host where one is
 * available, registers with the render server and tells the root controller that it appears. Touch
 * routing depends on active_, the touches accepted at their start: later phases go to the view
 * chosen then, and touches refused at the start are ignored to their end.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <map>

#include "platform/foundation/LogSink.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Event.h"
#include "platform/ui/RenderServer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowHost.h"

namespace pf {

namespace {

// Weak, so being key does not keep a window alive; once it is destroyed there is no key window
// until another is made key.
std::weak_ptr<Window> gKeyWindow;

Rect screenBounds(const Screen& screen) {
    const auto size = screen.boundsSize();
    return Rect::make(0, 0, size.width, size.height);
}

}  // namespace

std::shared_ptr<Window> Window::make(std::shared_ptr<Screen> screen) {
    return std::make_shared<Window>(std::move(screen));
}

// The base is initialised before screen_, so the bounds are read from the parameter before it is
// moved from. The body must use screen_ for the same reason.
Window::Window(std::shared_ptr<Screen> screen)
    : View(screenBounds(screen ? *screen : *Screen::mainScreen())),
      screen_(screen ? std::move(screen) : Screen::mainScreen()) {
    setHidden(true);
    setMultipleTouchEnabled(true);
    setContentScaleFactor(screen_->scale());
}

Window::~Window() {
    RenderServer::shared().removeWindow(this);
}

// The window must be owned by a shared_ptr, as make() arranges, or shared_from_this() throws.
// While visible_ is set, a further call only unhides the window, takes key status and asks for a
// frame.
void Window::makeKeyAndVisible() {
    setHidden(false);
    gKeyWindow = std::static_pointer_cast<Window>(shared_from_this());
    if (!visible_) {
        visible_ = true;
        if (WindowHost::isAvailable()) {
            // Failing to open a host is not fatal: host_ stays empty, displayFrame does nothing,
            // and renderImage still works because it does not use the host.
            auto host = WindowHost::open(*this);
            if (host)
                host_ = std::move(*host);
            else
                log(LogLevel::Warning, "The window is shown headless: " + host.error().localizedDescription());
        }
        RenderServer::shared().addWindow(this);
        // A controller set before the window was shown got no appearance calls from
        // setRootViewController, so it gets them here.
        if (rootViewController_) {
            rootViewController_->beginAppearanceTransition(true, false);
            rootViewController_->endAppearanceTransition();
        }
    }
    RenderServer::shared().setNeedsFrame();
}

bool Window::isKeyWindow() const {
    return gKeyWindow.lock().get() == this;
}

std::shared_ptr<Window> Window::keyWindow() {
    return gKeyWindow.lock();
}

void Window::setRootView(std::shared_ptr<View> view) {
    if (rootView_ == view) return;
    // The old view may have been moved to another parent since, and is then left where it is.
    if (rootView_ && rootView_->superview().get() == this) rootView_->removeFromSuperview();
    rootView_ = std::move(view);
    if (!rootView_) return;
    rootView_->setFrame(bounds());
    rootView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Index 0 puts the root view behind subviews added directly to the window.
    insertSubview(rootView_, 0);
}

// The order brackets the swap: the old controller starts disappearing while its view is still in
// place and finishes after the view is replaced, and only then does the new one appear. The local
// `old` keeps the outgoing controller alive throughout. Before the window is shown, no appearance
// calls are made.
void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (rootViewController_ == controller) return;
    auto old = std::move(rootViewController_);
    if (old && visible_) old->beginAppearanceTransition(false, false);
    rootViewController_ = std::move(controller);
    setRootView(rootViewController_ ? rootViewController_->view() : nullptr);
    if (old && visible_) old->endAppearanceTransition();
    if (rootViewController_ && visible_) {
        rootViewController_->beginAppearanceTransition(true, false);
        rootViewController_->endAppearanceTransition();
    }
}

// Decides whether a new touch may start on a view, given the touches already accepted. With one
// finger on view A, a second on view B is refused if either view is exclusive, and a second on A
// is refused unless A allows multiple touches.
bool Window::takesTouch(const View& view) const {
    for (const auto& t : active_) {
        const View* other = t->view().get();
        if (!other) continue;
        if (other != &view && (other->isExclusiveTouch() || view.isExclusiveTouch())) return false;
        if (other == &view && !view.isMultipleTouchEnabled()) return false;
    }
    return true;
}

// Works in three steps: choose the views and group the touches, drop finished touches from
// active_, then call the views. No handler runs while active_ is being walked, and one that sends
// another event finds the list up to date. The deliveries hold shared pointers, so a view removed
// by an earlier handler survives until its own call.
void Window::sendEvent(const std::shared_ptr<Event>& event) {
    struct Delivery {
        std::shared_ptr<View> view;
        TouchPhase phase;
        TouchList touches;
    };
    std::vector<Delivery> deliveries;
    // Groups touches by view and phase: two fingers moving on A and one on B make two calls, the
    // first with both touches.
    auto add = [&](const std::shared_ptr<View>& view, TouchPhase phase, const std::shared_ptr<Touch>& touch) {
        for (auto& d : deliveries)
            if (d.view == view && d.phase == phase) {
                d.touches.push_back(touch);
                return;
            }
        deliveries.push_back({view, phase, {touch}});
    };

    for (const auto& touch : event->allTouches()) {
        if (touch->window().get() != this) continue;
        const bool active = std::find(active_.begin(), active_.end(), touch) != active_.end();
        switch (touch->phase()) {
            case TouchPhase::Began: {
                // A touch already accepted is not hit-tested or delivered as begun again.
                if (active) break;
                if (Application::shared().isIgnoringInteractionEvents()) {
                    touch->setView(nullptr);
                    break;
                }
                // Where no view is hit, the window itself takes the touch.
                auto view = hitTest(touch->windowLocation(), event.get());
                if (!view) view = std::static_pointer_cast<View>(shared_from_this());
                if (!takesTouch(*view)) {
                    touch->setView(nullptr);
                    break;
                }
                touch->setView(view);
                // Entered at once, so that a second touch beginning in the same event is checked
                // against this one.
                active_.push_back(touch);
                add(view, TouchPhase::Began, touch);
                break;
            }
            case TouchPhase::Moved:
            case TouchPhase::Ended:
            case TouchPhase::Cancelled:
                // A touch refused at its start is not in active_, so its moves and its end reach
                // no view.
                if (active && touch->view()) add(touch->view(), touch->phase(), touch);
                break;
            case TouchPhase::Stationary:
                break;
        }
    }
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](const auto& t) {
                                     return t->phase() == TouchPhase::Ended || t->phase() == TouchPhase::Cancelled;
                                 }),
                  active_.end());
    for (auto& d : deliveries) {
        switch (d.phase) {
            case TouchPhase::Began:
                d.view->touchesBegan(d.touches, event.get());
                break;
            case TouchPhase::Moved:
                d.view->touchesMoved(d.touches, event.get());
                break;
            case TouchPhase::Ended:
                d.view->touchesEnded(d.touches, event.get());
                break;
            case TouchPhase::Cancelled:
                d.view->touchesCancelled(d.touches, event.get());
                break;
            case TouchPhase::Stationary:
                break;
        }
    }
}

// Pending layout and drawing are done first, so that the image shows the current state and not the
// last frame. The scale comes from the screen, since there may be no host.
Result<std::shared_ptr<Image>> Window::renderImage() {
    layoutIfNeeded();
    RenderServer::shared().displayPendingLayers();
    auto compositor = RenderServer::shared().compositor();
    if (!compositor) return compositor.error();
    Compositor::Frame frame;
    frame.area = bounds();
    frame.scale = screen_->scale();
    frame.time = RenderServer::shared().now();
    frame.clearColor = Color::black();
    return (*compositor)->renderImage(*layer(), frame);
}

// A window that is headless or hidden is skipped. A missing compositor drops the frame without a
// log entry, whereas a failed present is logged.
void Window::displayFrame(double time) {
    if (!host_ || isHidden()) return;
    auto compositor = RenderServer::shared().compositor();
    if (!compositor) return;
    Compositor::Frame frame;
    frame.area = bounds();
    // On-screen frames use the host's own pixel ratio, which need not equal the screen scale used
    // by renderImage.
    frame.scale = host_->pixelsPerPoint();
    frame.time = time;
    frame.clearColor = Color::black();
    if (auto s = host_->present(**compositor, *layer(), frame); !s)
        log(LogLevel::Error, "A window frame could not be shown: " + s.error().localizedDescription());
}

}  // namespace pf
