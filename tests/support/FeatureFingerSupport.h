#pragma once

// Reaching a feature screen as a finger does: its state bar's undo and redo tapped, a toolbar cell
// held down until its long press is recognised, the colour picker's drawer flicked open by its
// handle and its hue slider and box dragged to the place that shows a wanted colour.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>

#include "MVEngine/view/MVView.h"
#include "app/controls/QVBoxColorPicker.h"
#include "app/controls/QVColorPickerViewController.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/support/ToolbarTestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace qvtest {

// A tap on the state bar's button (undo, redo, trash, flatten) that moves the screen's steps by
// `by` (-1 for undo, +1 for redo and for a new step); returns once they have moved and the screen
// rests.
inline void tapStateBarStep(QVFeatureViewController& screen, pf::TouchSynthesizer& touches, std::uint64_t button,
                            long by, double timeout = 30) {
    ASSERT_TRUE(screen.featureUndoBehavior()) << "the screen keeps no steps";
    auto engine = screen.featureUndoBehavior()->playbackEngine();
    ASSERT_TRUE(engine) << "the screen keeps no steps";
    const auto before = static_cast<long>(engine->nextStepIndex());
    tapStateBarButton(touches, *screen.stateBar(), button, timeout);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return static_cast<long>(engine->nextStepIndex()) == before + by && screenStill(); }, timeout))
        << "state bar item " << button << " moves the steps from " << before << " by " << by << ", to "
        << engine->nextStepIndex();
}
inline void tapUndo(QVFeatureViewController& screen, pf::TouchSynthesizer& touches, double timeout = 30) {
    tapStateBarStep(screen, touches, QVStateBarItemUndo, -1, timeout);
}
inline void tapRedo(QVFeatureViewController& screen, pf::TouchSynthesizer& touches, double timeout = 30) {
    tapStateBarStep(screen, touches, QVStateBarItemRedo, +1, timeout);
}

// A finger held on the cell of `keyPath` until the bar's long press is recognised, then lifted.
// The cell's bar is opened first (its collection chosen) and the cell dragged into sight when it
// is not there. The recogniser's duration passes on the main run loop; the wait for it is bounded.
inline void longPressToolbarItem(QVFeatureViewController& screen, pf::TouchSynthesizer& touches,
                                 const std::string& keyPath, double timeout = 30) {
    auto& toolbars = *screen.toolbarsViewController();
    const QVFeatureItemPtr item = screen.model()->itemForKeyPath(keyPath);
    ASSERT_TRUE(item) << keyPath << " is not an item of the screen";
    auto bar = toolbars.barContainingItem(*item);
    if ((!bar || toolbars.visibleBar() != bar) && item->visualContainerItem()) {
        const QVFeatureItemPtr container = item->visualContainerItem();
        chooseToolbarItem(screen, touches, container, container->keyPath(), timeout);
        if (::testing::Test::HasFatalFailure()) return;
        bar = toolbars.barContainingItem(*item);
    }
    ASSERT_TRUE(bar) << keyPath << " is in no bar";
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return toolbarsAtRest(toolbars); }, timeout))
        << "the bars stay in motion before the long press on " << keyPath;
    ASSERT_TRUE(scrollToolbarItemIntoSight(toolbars, touches, item, keyPath, timeout));
    auto cell = toolbarCellOnScreen(toolbars, item, keyPath);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(waitUntilTakesTheFinger(*cell, std::nullopt, timeout)) << keyPath << " is not at rest under the finger";
    const auto& recognizer = bar->longPressGestureRecognizer();
    ASSERT_TRUE(recognizer->isEnabled()) << keyPath << "'s bar takes no long press";
    touches.touchDown(0, windowCentreOf(*cell));
    touches.endInputFrame();
    const bool recognised = pf::RunLoop::main()->runUntil(
        [&] { return recognizer->state() == pf::GestureRecognizerState::Began; }, timeout);
    touches.touchUp(0);
    touches.endInputFrame();
    ASSERT_TRUE(recognised) << "holding " << keyPath << " is not recognised as a long press";
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return toolbarsAtRest(toolbars); }, timeout))
        << "the bars stay in motion after the long press on " << keyPath;
}

// One finger dragged across the screen's canvas along the line at `heightFraction` of its height,
// from `fromFraction` to `toFraction` of its width, a frame per step: a slider item's value
// follows it, and a widget elsewhere on the canvas is not touched.
inline void dragAcrossCanvas(const QVFeatureViewController& screen, pf::TouchSynthesizer& touches,
                             double fromFraction, double toFraction, double heightFraction, double timeout = 30) {
    const pf::Rect canvas = screen.mvView()->convertRectToView(screen.mvView()->bounds(), nullptr);
    const double y = canvas.minY() + canvas.height() * heightFraction;
    dragFinger(touches,
               {{canvas.minX() + canvas.width() * fromFraction, y}, {canvas.minX() + canvas.width() * toFraction, y}},
               {.steps = 12, .after = 0});
    EXPECT_TRUE(waitForStillScreen(timeout)) << "the screen comes to rest after the drag across the canvas";
}

// The class of the view a finger at the middle of `view` lands on, for a failure's message.
inline std::string whatTakesTheFinger(const pf::View& view) {
    auto window = view.window();
    if (!window) return "no window";
    auto hit = window->hitTest(windowCentreOf(view), nullptr);
    const pf::View* shown = hit.get();
    return shown ? typeid(*shown).name() : "nothing";
}

// Flicks the picker's drawer open by its handle, as a finger pulls it over the canvas, unless it
// is open; returns once it rests open.
inline void openColorPickerDrawer(pf::TouchSynthesizer& touches, QVColorPickerViewController& picker,
                                  double timeout = 30) {
    ASSERT_FALSE(picker.hidden()) << "the picker is not on screen";
    if (picker.isDrawerOpen()) return;
    const auto& handle = picker.drawerView()->handleView();
    ASSERT_TRUE(handle);
    ASSERT_TRUE(waitUntilTakesTheFinger(*handle, std::nullopt, timeout)) << "the drawer's handle is not under the finger";
    const pf::Point centre = windowCentreOf(*handle);
    // The finger lifts while still moving up, so the drawer is carried open.
    touches.touchDown(0, centre);
    touches.endInputFrame();
    for (int step = 1; step <= 6; ++step) {
        runFor(0.03);
        touches.touchMove(0, {centre.x, centre.y - 50 * step});
        touches.endInputFrame();
    }
    // The release velocity is measured over the finger's last tenth of a second. A frame drawn
    // between the moves can take longer than that on a loaded machine, and a finger that lifts
    // where it last moved then lifts with no velocity, which closes the drawer. The last stretch
    // of the flick is therefore made without drawing: 25 points in about 16 ms of the clock the
    // touches are stamped with, the lift included.
    const auto clock = pf::Clock::shared();
    const double lastMove = clock->now();
    while (clock->now() - lastMove < 0.016) {
    }
    touches.touchUp(0, pf::Point{centre.x, centre.y - 50 * 6 - 25});
    touches.endInputFrame();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return picker.isDrawerOpen() && screenStill(); }, timeout))
        << "the flicked drawer does not come to rest open";
}

// A second tap on the colour item's cell puts the picker (with its drawer) away, so that the state
// bar and the canvas are the finger's again; returns once the picker has gone and the screen rests.
inline void putColorPickerAway(QVFeatureViewController& screen, pf::TouchSynthesizer& touches,
                               const std::string& keyPath, double timeout = 30) {
    auto picker = screen.colorPicker();
    ASSERT_TRUE(picker);
    ASSERT_FALSE(picker->hidden()) << "the picker is not on screen";
    // Apart from the last tap by more than a double tap's interval.
    runFor(pf::TouchSynthesizer::MultiTapInterval);
    tapToolbarItem(screen, touches, keyPath, timeout);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return picker->hidden() && screenStill(); }, timeout))
        << "a second tap on " << keyPath << " does not put the colour picker away";
}

// Hue (a turn as 0...1), saturation and brightness of an RGB colour, by OpenCV.
inline cv::Vec3d hueSaturationBrightness(const pf::Color& colour) {
    const pf::Color c = colour;
    cv::Mat rgb(1, 1, CV_32FC3, cv::Scalar(c.red, c.green, c.blue)), hsv;
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
    const cv::Vec3f v = hsv.at<cv::Vec3f>(0, 0);
    return {v[0] / 360.0, v[1], v[2]};
}

// A finger's drag from `from` to `to` (window points) in even steps a frame apart,
// held still at the end before it lifts; `meanwhile` runs while it is still down.
inline void dragPickerFinger(pf::TouchSynthesizer& touches, pf::Point from, pf::Point to,
                             const std::function<void()>& meanwhile = {}) {
    constexpr int steps = 8;
    touches.touchDown(0, from);
    touches.endInputFrame();
    runFor(1.0 / 30);
    for (int i = 1; i <= steps; ++i) {
        touches.touchMove(0, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        touches.endInputFrame();
        runFor(1.0 / 30);
    }
    if (meanwhile) meanwhile();
    touches.touchUp(0);
    touches.endInputFrame();
}

// Drags the picker to `wanted` as a finger does, with the drawer flicked open first: along the hue
// slider to the wanted hue (one change), then in the box to its saturation (left to right) and
// brightness (bright at the top) (a second change); `duringBoxDrag` runs while the finger is
// still down in the box. The picker's colour is checked against `wanted` within what a point of
// the slider's and the box's length can resolve.
inline void dragColorPickerTo(pf::TouchSynthesizer& touches, QVColorPickerViewController& picker,
                              const pf::Color& wanted, const std::function<void()>& duringBoxDrag = {},
                              double timeout = 30) {
    openColorPickerDrawer(touches, picker, timeout);
    if (::testing::Test::HasFatalFailure()) return;
    auto box = picker.colorPicker();
    ASSERT_TRUE(box);
    const cv::Vec3d hsb = hueSaturationBrightness(wanted);
    const pf::View& slider = *box->slider();
    // The picker tracks the finger itself: a finger on its slider lands on the picker.
    auto under = [&](const pf::View& part) {
        return pf::RunLoop::main()->runUntil(
            [&] { return takesTheFinger(*box, part.convertRectToView(part.bounds(), box.get())); }, timeout);
    };
    ASSERT_TRUE(under(slider)) << "the hue slider is not under the finger: " << whatTakesTheFinger(slider);
    const pf::Size along = slider.bounds().size;
    const bool upright = along.height > along.width;
    const double place = box->sliderPositionFromValue(hsb[0]);
    auto sliderPoint = [&](double position) {
        return slider.convertPointToView(upright ? pf::Point{along.width / 2, position * along.height}
                                                 : pf::Point{position * along.width, along.height / 2},
                                         nullptr);
    };
    // From a quarter of the slider away, towards the wanted hue.
    dragPickerFinger(touches, sliderPoint(place < 0.5 ? place + 0.25 : place - 0.25), sliderPoint(place));
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !box->target() && screenStill(); }, timeout))
        << "the hue drag does not come to rest";

    const pf::View& square = *box->box();
    ASSERT_TRUE(under(square)) << "the colour box is not under the finger: " << whatTakesTheFinger(square);
    const pf::Size size = square.bounds().size;
    auto boxPoint = [&](double u, double v) { return square.convertPointToView({u * size.width, v * size.height}, nullptr); };
    const double u = hsb[1], v = 1 - hsb[2];
    dragPickerFinger(touches, boxPoint(u < 0.5 ? u + 0.3 : u - 0.3, v < 0.5 ? v + 0.3 : v - 0.3), boxPoint(u, v),
                     duringBoxDrag);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !box->target() && screenStill(); }, timeout))
        << "the colour drag does not come to rest";

    // A point of the slider turns the hue by 1/length of a turn, which moves a channel by up to six
    // times that; a point of the box moves saturation and brightness by 1/side.
    const double resolution =
        6 / std::max(along.width, along.height) + 1 / std::min(size.width, size.height) + 1.0 / 255;
    const pf::Color got = picker.color();
    EXPECT_NEAR(got.red, wanted.red, resolution) << "the picker's red";
    EXPECT_NEAR(got.green, wanted.green, resolution) << "the picker's green";
    EXPECT_NEAR(got.blue, wanted.blue, resolution) << "the picker's blue";
}

}  // namespace qvtest
