#include "platform/ui/render/RenderServer.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

// Runs one step of a frame. What it throws is logged and goes no further: one failing layout,
// drawing or handler costs its own step of this frame, never the frames after it.
template <class Step>
bool contained(const std::string& what, Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        // A frame step runs from the render loop: its failure is logged, nothing escapes.
        log(LogLevel::Error, "A frame's " + what + " failed: " + e.what());
    } catch (...) {
        log(LogLevel::Error, "A frame's " + what + " failed.");
    }
    return false;
}

}  // namespace

RenderServer& RenderServer::shared() {
    // Never destroyed: layers and windows may go away during static destruction.
    static RenderServer* server = new RenderServer();
    return *server;
}

double RenderServer::now() const {
    return Clock::shared()->now();
}

void RenderServer::followSharedClock() {
    auto clock = Clock::shared();
    if (link_ && linkClock_ == clock) return;
    // A test installed another clock: frames follow the clock in force, and what was waiting for
    // a frame on the old one waits on the new one.
    const bool wanted = link_ && !link_->isPaused();
    if (link_) link_->invalidate();
    link_ = DisplayLink::make([this](DisplayLink&) { frame(); }, clock);
    linkClock_ = clock;
    link_->addToRunLoop(RunLoop::main(), RunLoop::CommonModes);
    link_->setPaused(!(wanted && (needsFrame_ || hasAnimations())));
}

void RenderServer::ensureLink() {
    followSharedClock();
    if (link_->isPaused()) link_->setPaused(false);
}

void RenderServer::setNeedsFrame() {
    // Layers built or drawn on other threads are not on screen: nothing to schedule.
    if (!RunLoop::isMainThread()) return;
    needsFrame_ = true;
    if (!inFrame_) ensureLink();
}

void RenderServer::addAnimatingLayer(const std::shared_ptr<Layer>& layer) {
    if (!RunLoop::isMainThread()) return;
    for (const auto& w : animating_)
        if (w.lock() == layer) return;
    animating_.push_back(layer);
    setNeedsFrame();
}

void RenderServer::addPendingDisplay(const std::shared_ptr<Layer>& layer) {
    if (!RunLoop::isMainThread()) return;
    for (const auto& w : pendingDisplay_)
        if (w.lock() == layer) return;
    pendingDisplay_.push_back(layer);
    setNeedsFrame();
}

void RenderServer::addDisplayAwaitingShow(const std::shared_ptr<Layer>& layer) {
    if (!RunLoop::isMainThread()) return;
    for (const auto& w : awaitingShow_)
        if (w.lock() == layer) return;
    awaitingShow_.push_back(layer);
}

void RenderServer::displayPendingLayers() {
    auto pending = std::move(pendingDisplay_);
    pendingDisplay_.clear();
    // Layers waiting to show are asked again, whether or not a drawing of the layer has cleared its
    // flag meanwhile; one still hidden puts itself back on the list.
    auto awaiting = std::move(awaitingShow_);
    awaitingShow_.clear();
    for (const auto& weak : awaiting)
        if (auto layer = weak.lock())
            if (layer->delegate() && layer->delegate()->displayLayer(*layer)) layer->clearNeedsDisplay();
    for (const auto& weak : pending)
        if (auto layer = weak.lock()) layer->displayIfNeeded();
}

bool RenderServer::hasAnimations() const {
    return std::any_of(animating_.begin(), animating_.end(), [](const auto& w) { return !w.expired(); });
}

RenderServer::AwaitedPicture::AwaitedPicture() {
    ++shared().awaitedPictures_;
}

RenderServer::AwaitedPicture::~AwaitedPicture() {
    --shared().awaitedPictures_;
}

bool RenderServer::isSettled() {
    return !hasAnimations() && !isFrameScheduled() && !isAwaitingPictures();
}

bool RenderServer::isFrameScheduled() {
    if (!link_) return false;
    followSharedClock();
    return !link_->isPaused();
}

void RenderServer::addWindow(Window* window) {
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
    setNeedsFrame();
}

void RenderServer::removeWindow(Window* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    if (std::none_of(windows_.begin(), windows_.end(), [](Window* w) { return w->isOnDesktop(); }))
        followDesktop(false);
}

void RenderServer::followDesktop(bool desktop) {
    if (desktop == waitsForDesktop_ || !RunLoop::isMainThread()) return;
    waitsForDesktop_ = desktop;
    if (!desktop) {
        RunLoop::main()->setExternalWait(nullptr, nullptr);
        return;
    }
    RunLoop::main()->setExternalWait(
        [this](double seconds) {
            if (WindowHost::waitForEvents(seconds)) setInputPending();
        },
        [] { WindowHost::wakeEventWait(); });
}

void RenderServer::setInputPending() {
    inputPending_ = true;
    if (!inFrame_) ensureLink();
}

Result<Compositor*> RenderServer::compositor() {
    if (!compositor_) {
        auto made = Compositor::make();
        if (!made) return made.error();
        compositor_ = *made;
    }
    return compositor_.get();
}

void RenderServer::pollDesktopEvents() {
    if (WindowHost::pollEvents(windows_)) return;
    if (quitHandler_)
        quitHandler_();
    else
        RunLoop::main()->stop();
}

void RenderServer::renderFrame() {
    frame();
}

void RenderServer::frame() {
    if (inFrame_) return;
    inFrame_ = true;
    // Whatever happens below, the next frame can run.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inFrame_};
    // Whether this frame has anything new to show; an idle desktop window only reads its input.
    bool changed = needsFrame_ || hasAnimations();
    needsFrame_ = false;
    const double time = now();
    bool desktop = false;
    for (Window* w : windows_) desktop = desktop || w->isOnDesktop();
    followDesktop(desktop);
    inputPending_ = false;
    if (desktop) contained("event handling", [&] { pollDesktopEvents(); });

    // Animations first, so that completions run before the frame shows the end state.
    auto layers = animating_;
    animating_.clear();
    std::vector<std::shared_ptr<Layer>> still;
    for (const auto& weak : layers) {
        auto layer = weak.lock();
        if (!layer) continue;
        bool running = false;
        if (!contained("animation step", [&] { running = layer->advanceAnimations(time); }))
            running = layer->hasAnimations();
        if (running) still.push_back(layer);
    }
    // Handlers may have started new animations meanwhile.
    for (auto& layer : still) {
        if (std::none_of(animating_.begin(), animating_.end(), [&](const auto& w) { return w.lock() == layer; }))
            animating_.push_back(layer);
    }

    const auto windows = windows_;
    auto stillShown = [&](Window* w) { return std::find(windows_.begin(), windows_.end(), w) != windows_.end(); };
    for (Window* w : windows)
        if (stillShown(w)) contained("layout of a window", [&] { w->layoutIfNeeded(); });
    contained("display pass", [&] { displayPendingLayers(); });
    // What the input, the layout and the display pass changed is drawn now, in this frame.
    changed = changed || needsFrame_;
    needsFrame_ = false;
    if (changed)
        for (Window* w : windows)
            if (stillShown(w)) contained("drawing of a window", [&] { w->displayFrame(time); });
    inFrame_ = false;
    // Keep going while something moves or asked for another frame, or input came meanwhile. An
    // idle desktop window needs no frames to read its input: the main run loop waits for it.
    if (!hasAnimations() && !needsFrame_ && !inputPending_) {
        if (link_) link_->setPaused(true);
    } else {
        ensureLink();
    }
}

}  // namespace pf
