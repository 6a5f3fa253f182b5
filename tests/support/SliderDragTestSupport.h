#pragma once

// A feature's value slider is moved by a finger drawn sideways across the canvas: these drags go
// through the touch path as a finger's would.

#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/View.h"
#include "tests/support/TouchTestSupport.h"

namespace qvtest {

// A finger drawn sideways across the middle of a view, `step` points at a time (to the right when
// positive, one frame apart), from near one side towards the other, and lifted as soon as
// `reached` holds, as a user lifts it on seeing the value they want, or at the far side. The
// finger goes down once the view is at rest under it. True when `reached` held as it lifted.
inline bool dragAcrossUntil(pf::TouchSynthesizer& touches, const pf::View& view, double step,
                            const std::function<bool()>& reached, double timeout = 30) {
    EXPECT_NE(step, 0) << "a drag moves";
    if (step == 0) return false;
    if (!waitUntilTakesTheFinger(view, std::nullopt, timeout)) {
        ADD_FAILURE() << "the view is not at rest under the finger";
        return false;
    }
    const pf::Rect r = view.convertRectToView(view.bounds(), nullptr);
    const double margin = 0.05 * r.width();
    const double from = step > 0 ? r.minX() + margin : r.maxX() - margin;
    const double to = step > 0 ? r.maxX() - margin : r.minX() + margin;
    const double y = r.midY();
    double x = from;
    touches.touchDown(0, {x, y});
    runFor(0.05);
    bool got = false;
    while (!(got = reached())) {
        const double next = x + step;
        if (step > 0 ? next > to : next < to) break;
        x = next;
        touches.touchMove(0, {x, y});
        runFor(1.0 / 60);
    }
    touches.touchUp(0);
    return got;
}

}  // namespace qvtest
