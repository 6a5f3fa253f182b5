/*
 * Ties a view tree to a screen, to the render server's frames and to touch input. Showing the
 * window opens a desktop host where one is available, registers it for frames and lets the root
 * controller appear; without a host it can still be drawn into an image. Changing the screen tells
 * the root controller first, applies size, scale and traits, then reports completion. Incoming
 * touches are bound to views through hit testing, and the list of active touches decides which
 * later ones a view may receive.
 */
#include "platform/ui/views/Window.h"

#include "platform/foundation/LaunchTimeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/foundation/LogSink.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/Event.h"
#include "platform/ui/input/GestureDispatcher.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Application.h"

namespace pf {

namespace {

// Weak, so being the key window does not keep a window alive; once it is destroyed, keyWindow
// returns null.
std::weak_ptr<Window> gKeyWindow;

Rect screenBounds(const Screen& screen) {
    const auto size = screen.boundsSize();
    return Rect::make(0, 0, size.width, size.height);
}

}  // namespace

std::shared_ptr<Window> Window::make(std::shared_ptr<Screen> screen) {
    return std::make_shared<Window>(std::move(screen));
}

// The base class reads `screen` before it is moved into `screen_`, and the traits are read from
// `screen_`, which is declared ahead of them. Reordering those members would break this.
Window::Window(std::shared_ptr<Screen> screen)
    : View(screenBounds(screen ? *screen : *Screen::mainScreen())),
      screen_(screen ? std::move(screen) : Screen::mainScreen()),
      traits_(TraitCollection::fromDeviceProfile(*screen_->profile())) {
    setHidden(true);
    setMultipleTouchEnabled(true);
    setContentScaleFactor(screen_->scale());
}

Window::~Window() {
    // The render server was given a bare `this` in makeKeyAndVisible, so the window has to be
    // withdrawn before its memory goes.
    RenderServer::shared().removeWindow(this);
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    // Needs a window owned by a shared_ptr, as `make` provides; otherwise shared_from_this throws.
    gKeyWindow = std::static_pointer_cast<Window>(shared_from_this());
    // Opening the host, registering and the appearance calls happen on the first showing; a later
    // call just unhides the window, makes it key and asks for a frame.
    if (!visible_) {
        visible_ = true;
        if (WindowHost::isAvailable()) {
            auto host = WindowHost::open(*this);
            if (host)
                host_ = std::move(*host);
            else
                log(LogLevel::Warning, "The window is shown headless: " + host.error().localizedDescription());
        }
        RenderServer::shared().addWindow(this);
        if (rootViewController_) {
            rootViewController_->beginAppearanceTransition(true, false);
            rootViewController_->endAppearanceTransition();
        }
    }
    RenderServer::shared().setNeedsFrame();
}

void Window::setScreen(std::shared_ptr<Screen> screen) {
    if (!screen) screen = Screen::mainScreen();
    if (screen == screen_) return;
    const TraitCollection previous = traits_;
    const TraitCollection next = TraitCollection::fromDeviceProfile(*screen->profile());
    const Rect nextBounds = screenBounds(*screen);
    // The root controller hears of the change before it applies; what it animates alongside runs
    // with the change (at once: the window takes its new size in one step) and its completions
    // after it.
    auto root = rootViewController_;
    std::shared_ptr<TransitionCoordinator> coordinator;
    // `root` is a copy of the pointer, so the controller told beforehand is also the one told
    // afterwards, even if a callback replaces the root controller. When neither size nor traits
    // change, no coordinator is made.
    if (root && (nextBounds.size != bounds().size || next != previous)) {
        TransitionContext::Parts parts;
        parts.container = std::static_pointer_cast<View>(shared_from_this());
        parts.from = parts.to = root;
        parts.animated = false;
        coordinator = std::make_shared<TransitionCoordinator>(std::make_shared<TransitionContext>(parts, nullptr), 0);
        // A window that turns between portrait and landscape is a device rotation: a quarter turn
        // against the direction the device turns (to landscape: counter-clockwise, back: clockwise).
        const Size from = bounds().size, to = nextBounds.size;
        // Going from 375 x 667 to 667 x 375 flips the comparison and gives -π/2; the way back
        // gives π/2. A square size has no orientation, so it does not count as a turn.
        if (from.width != from.height && to.width != to.height && (from.width > from.height) != (to.width > to.height))
            coordinator->setTargetTransform(AffineTransform::makeRotation(to.width > to.height ? -M_PI / 2 : M_PI / 2));
        if (nextBounds.size != bounds().size) root->viewWillTransitionToSize(nextBounds.size, coordinator);
        if (next != previous) root->willTransitionToTraitCollection(next, coordinator);
    }
    screen_ = std::move(screen);
    setContentScaleFactor(screen_->scale());
    setFrame(nextBounds);
    // Stored before the change is passed on, so that a view asking the window for its traits
    // during the callback gets the new ones.
    traits_ = next;
    if (traits_ != previous) {
        propagateTraitChange(previous);
        if (root) root->traitCollectionDidChange(previous);
    }
    if (coordinator) {
        // Runs after the new frame and traits are in place, so the alongside changes work with the
        // final size; the completions follow directly.
        coordinator->startAnimations();
        coordinator->transitionDidEnd();
    }
}

bool Window::isKeyWindow() const {
    return gKeyWindow.lock().get() == this;
}

std::shared_ptr<Window> Window::keyWindow() {
    return gKeyWindow.lock();
}

void Window::setRootView(std::shared_ptr<View> view) {
    if (rootView_ == view) return;
    // The old view may have been moved to another parent meanwhile, in which case it is left
    // there.
    if (rootView_ && rootView_->superview().get() == this) rootView_->removeFromSuperview();
    rootView_ = std::move(view);
    if (!rootView_) return;
    rootView_->setFrame(bounds());
    rootView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Index 0 places the root view beneath subviews added directly to the window.
    insertSubview(rootView_, 0);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (rootViewController_ == controller) return;
    // Moving the pointer out keeps the old controller alive until its disappearance has ended, and
    // leaves the window without a root controller while that begins. The view swap falls between
    // the old controller's begin and end calls, and the new one appears after both.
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

// Exclusiveness works both ways: an exclusive view is refused a touch while another view has one,
// and other views are refused while an exclusive view has one. Further touches on the same view
// are not refused here.
bool Window::excludedByExclusiveTouch(const View& view) const {
    for (const auto& a : active_) {
        const View* other = a.touch->view().get();
        if (other && other != &view && (other->isExclusiveTouch() || view.isExclusiveTouch())) return true;
    }
    return false;
}

bool Window::viewTakesAnotherTouch(const View& view) const {
    if (view.isMultipleTouchEnabled()) return true;
    // Touches kept from the view do not count. If the first finger lifts while a held-off second
    // stays down, a third may reach the view.
    return std::none_of(active_.begin(), active_.end(),
                        [&](const Active& a) { return a.toView && a.touch->view().get() == &view; });
}

void Window::sendEvent(const std::shared_ptr<Event>& event) {
    GestureDispatcher& gestures = GestureDispatcher::shared();
    gestures.resetFinishedRecognizers();
    for (const auto& touch : event->allTouches()) {
        if (touch->window().get() != this || touch->phase() != TouchPhase::Began || gestures.isTracking(*touch))
            continue;
        if (Application::shared().isIgnoringInteractionEvents()) {
            // A refused touch gets no view and is not entered in `active_`, so it cannot block
            // later touches.
            touch->setView(nullptr);
            continue;
        }
        auto view = hitTest(touch->windowLocation(), event.get());
        if (!view) view = std::static_pointer_cast<View>(shared_from_this());
        if (excludedByExclusiveTouch(*view)) {
            touch->setView(nullptr);
            continue;
        }
        touch->setView(view);
        // A view that takes one touch at a time does not see the others, but its gesture
        // recognizers do (a pinch needs both fingers).
        const bool toView = viewTakesAnotherTouch(*view);
        // Entered after both checks, since the touch would otherwise count against itself, and
        // inside the loop, so that a second touch beginning in the same event is checked against
        // this one.
        active_.push_back({touch, toView});
        gestures.beginTouch(touch, view, toView, event);
    }
    gestures.dispatch(event, *this);
    // Ended touches are dropped after the dispatch, so hasActiveTouches still counts them while
    // their last phase is delivered.
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](const Active& a) {
                                     return a.touch->phase() == TouchPhase::Ended ||
                                            a.touch->phase() == TouchPhase::Cancelled;
                                 }),
                  active_.end());
}

Result<std::shared_ptr<Image>> Window::renderImage() {
    // Layout comes first because it can change what layers have to draw; pending layer content is
    // then brought up to date before compositing.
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

void Window::displayFrame(double time) {
    if (isHidden()) return;
    if (!host_) {
        // Without a desktop nothing is shown; while a launch is measured, the frames whose moments
        // it waits for are drawn offscreen as a window would draw them.
        if (LaunchTimeline::hasMarksWaitingForFrame() && renderImage()) LaunchTimeline::frameDrawn();
        return;
    }
    auto compositor = RenderServer::shared().compositor();
    if (!compositor) return;
    Compositor::Frame frame;
    frame.area = bounds();
    // The desktop window's own pixel density is used here, whereas renderImage uses the scale of
    // the window's screen.
    frame.scale = host_->pixelsPerPoint();
    frame.time = time;
    frame.clearColor = Color::black();
    if (auto s = host_->present(**compositor, *layer(), frame); !s)
        log(LogLevel::Error, "A window frame could not be shown: " + s.error().localizedDescription());
    else
        LaunchTimeline::frameDrawn();
}

}  // namespace pf
