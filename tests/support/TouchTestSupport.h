#pragma once

// A finger on the application's window: taps and drags sent as touches through the window (a
// TouchSynthesizer), each acted once, and the waits between them for the screen to take them.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/containers/ScrollView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace qvtest {

// Lets the main run loop run for the given time on the real clock.
inline void runFor(double seconds) { (void)pf::RunLoop::main()->runUntil([] { return false; }, seconds); }

// Nothing on screen moves: no animation or physics behaviour runs and the last change has been
// drawn.
inline bool screenStill() {
    auto& server = pf::RenderServer::shared();
    return server.isSettled() && pf::DynamicAnimator::runningCount() == 0 && pf::ScrollView::movingCount() == 0;
}
// Runs the main run loop until nothing on screen moves; false when it goes on moving that long.
inline bool waitForStillScreen(double timeout) { return pf::RunLoop::main()->runUntil(screenStill, timeout); }

// The window point at the middle of a rectangle of a view (its bounds when none is given).
inline pf::Point windowCentreOf(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt) {
    const pf::Rect r = view.convertRectToView(rect.value_or(view.bounds()), nullptr);
    return {r.midX(), r.midY()};
}

// Nothing on screen moves and a finger put at the middle of a rectangle of a view (its bounds when
// none is given) would land on the view or one inside it: what the window's hit test returns there.
inline bool takesTheFinger(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt) {
    auto window = view.window();
    if (!window || !screenStill()) return false;
    auto hit = window->hitTest(windowCentreOf(view, rect), nullptr);
    return hit && (hit.get() == &view || hit->isDescendantOfView(&view));
}
// Runs the main run loop until a finger at the middle of the view's rectangle would land on it at
// rest; false when it does not within the timeout.
inline bool waitUntilTakesTheFinger(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt,
                                    double timeout = 30) {
    return pf::RunLoop::main()->runUntil([&] { return takesTheFinger(view, rect); }, timeout);
}

// Where something on screen goes on moving (a camera's preview draws each frame) the screen is
// never still: runs until a finger at the middle of the view's rectangle would land on it and the
// rectangle stays where it is from one tenth of a second to the next.
inline bool waitUntilInPlaceUnderTheFinger(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt,
                                           double timeout = 30) {
    auto hits = [&] {
        auto window = view.window();
        auto hit = window ? window->hitTest(windowCentreOf(view, rect), nullptr) : nullptr;
        return hit && (hit.get() == &view || hit->isDescendantOfView(&view));
    };
    using Clock = std::chrono::steady_clock;
    std::optional<pf::Rect> last;
    Clock::time_point since;
    return pf::RunLoop::main()->runUntil(
        [&] {
            if (!hits()) return last = std::nullopt, false;
            const pf::Rect now = view.convertRectToView(rect.value_or(view.bounds()), nullptr);
            if (!last || !(*last == now)) last = now, since = Clock::now();
            return Clock::now() - since >= std::chrono::milliseconds(100);
        },
        timeout);
}

// A finger taps the middle of a rectangle of a view (its bounds when none is given), once; then
// `pause` seconds (if any) pass for the tap to take effect: on the main run loop's real clock, or
// through `pass` where a test drives its own clock.
inline void tapView(pf::TouchSynthesizer& touches, const pf::View& view, std::optional<pf::Rect> rect = std::nullopt,
                    double pause = 0.4, const std::function<void(double)>& pass = runFor) {
    touches.tap(windowCentreOf(view, rect));
    if (pause > 0) pass(pause);
}

// Runs until a rectangle of a view (its bounds when none is given) stays where it is in the window
// from one tenth of a second to the next (a keyboard and its toolbar slide in over several frames,
// more of them on a slow machine), for five seconds at most.
inline void waitUntilInPlace(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt) {
    pf::Rect r = view.convertRectToView(rect.value_or(view.bounds()), nullptr);
    for (int i = 0; i < 50; ++i) {
        runFor(0.1);
        const pf::Rect now = view.convertRectToView(rect.value_or(view.bounds()), nullptr);
        if (now == r) break;
        r = now;
    }
}

// How a finger drags: it rests `hold` seconds where it went down, moves from each point of its
// path to the next in `steps` even steps `step` seconds apart, and once it has lifted at the last
// point the main run loop runs `after` seconds.
struct FingerPace {
    int steps = 8;
    double hold = 0.05;
    double step = 1.0 / 30;
    double after = 0.3;
};
// One finger's drag through window points (at least one), at the given pace, on the real clock.
inline void dragFinger(pf::TouchSynthesizer& touches, const std::vector<pf::Point>& path, FingerPace pace = {}) {
    ASSERT_FALSE(path.empty()) << "a drag goes through at least one point";
    touches.touchDown(0, path.front());
    runFor(pace.hold);
    for (std::size_t leg = 1; leg < path.size(); ++leg) {
        const pf::Point from = path[leg - 1], to = path[leg];
        for (int i = 1; i <= pace.steps; ++i) {
            touches.touchMove(0, {from.x + (to.x - from.x) * i / pace.steps, from.y + (to.y - from.y) * i / pace.steps});
            runFor(pace.step);
        }
    }
    touches.touchUp(0);
    runFor(pace.after);
}

}  // namespace qvtest
