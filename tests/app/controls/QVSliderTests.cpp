/*
 * Checks a slider from its setters down to its drawn pixels and its touch handling. Setters clamp
 * and snap without sending events, whereas a touch sends began, then changed, then ended, which
 * the fixture's three actions collect in one list. Positions follow from the value on a 300-point
 * track, so 0.3 lies at x = 90, and tests state expected values as such fractions. The thumb can
 * glide to a new place, so most tests settle the slider before they read positions or put a finger
 * on the thumb.
 */
#include "app/controls/QVSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace slider_tests {

using Events = std::vector<std::string>;

constexpr double kLeft = 20, kTop = 100, kWidth = 300;

class QVSliderTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        slider = QVSlider::make(pf::Rect::make(kLeft, kTop, kWidth, QVSlider::kHeight));
        window->addSubview(slider);
        // The three actions write to one list, so tests compare the order across event kinds as
        // well as the counts. The closures hold the fixture, which outlives the slider's place in
        // the window.
        slider->addAction([this](pf::Control&, pf::Event*) { events.push_back("began"); },
                          QVControlEventValueChangeBegan);
        slider->addAction([this](pf::Control&, pf::Event*) { events.push_back("changed"); },
                          pf::ControlEventValueChanged);
        slider->addAction([this](pf::Control&, pf::Event*) { events.push_back("ended"); },
                          QVControlEventValueChangeEnded);
        settle();
    }
    void TearDown() override {
        slider->removeFromSuperview();
        UITest::TearDown();
    }
    // Lays out and lets animations finish.
    void settle() {
        // The first layout applies the new values, the half second lets a glide finish, and the
        // second layout places the views for the resting state. Measuring earlier could catch the
        // thumb on its way.
        slider->layoutIfNeeded();
        advance(0.5);
        slider->layoutIfNeeded();
    }
    // A point of the slider in window coordinates.
    static pf::Point at(double x, double y) { return {kLeft + x, kTop + y}; }
    // In the slider's own coordinates, so it has to pass through at() before it is used as a touch
    // position.
    double thumbX() const { return slider->thumbCenter().x; }
    // The middle of the track: 32 + 5 / 2 = 34.5 without a selected caption, lower when one is
    // shown.
    double trackY() const { return slider->trackTop() + QVSlider::kTrackHeight / 2; }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<QVSlider> slider;
    pf::TouchSynthesizer touches{window};
    Events events;
};

TEST_F(QVSliderTest, ANewSliderHasItsDefaultsAndHeights) {
    EXPECT_EQ(slider->minimumValue(), 0);
    EXPECT_EQ(slider->maximumValue(), 1);
    EXPECT_EQ(slider->value(), 0.5);
    EXPECT_TRUE(slider->isContinuous());
    EXPECT_EQ(slider->discreteValues(), 0u);
    EXPECT_EQ(slider->primaryColorRatio(), 1.0);
    EXPECT_EQ(slider->emptyColor(), qv_quarvelMenuSliderEmptyColor());
    EXPECT_EQ(slider->secondaryColor(), qv_quarvelMenuSliderSecondaryColor());
    EXPECT_EQ(slider->primaryColor(), *qv_colorForCategory(QVCategory(QVCategoryMain)));
    EXPECT_EQ(slider->intrinsicContentSize().height, 95);
    // Reserving room for the selected caption raises the height from 95 to 123, even though no
    // caption text has been set.
    slider->setHasSelectedCaption(true);
    EXPECT_EQ(slider->intrinsicContentSize().height, 123);
    EXPECT_EQ(slider->intrinsicContentSize().width, pf::NoIntrinsicMetric);
}

TEST_F(QVSliderTest, SettersClampSnapAndRejectOneDiscreteValue) {
    struct Case {
        double min, max;
        std::size_t discrete;
        double set, expected;
    };
    // With n discrete values the step is (max - min) / (n - 1), counted from the minimum. For
    // -10..10 with 5 values the step is 5, so 2.4 lies 12.4 / 5 = 2.48 steps up and lands on step
    // 2, which is 0. For 0..100 with 3 values, 75 is 1.5 steps and rounds up to 100.
    const Case cases[] = {
        {0, 1, 0, 1.7, 1},      {0, 1, 0, -3, 0},     {0, 1, 5, 0.6, 0.5},
        {0, 1, 5, 0.625, 0.75},  // 2.5 steps round away from zero
        {0, 1, 3, 0.3, 0.5},    {0, 100, 11, 34, 30}, {-10, 10, 5, 2.4, 0},
        {0, 100, 3, 75, 100},   {2, 2, 4, 7, 2},  // an empty range has one position
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " n=" << c.discrete << " set " << c.set);
        auto s = QVSlider::make(pf::Rect::make(0, 0, 200, 95));
        s->setMaximumValue(c.max);
        s->setMinimumValue(c.min);
        s->setDiscreteValues(c.discrete);
        s->setValue(c.set);
        EXPECT_DOUBLE_EQ(s->value(), c.expected);
        // The empty range 2..2 is the case that matters here, since a position worked out as a
        // share of the range would be 0 / 0.
        EXPECT_TRUE(std::isfinite(s->currentValue()));
    }

    // Raising the minimum above the maximum moves the maximum; the value follows the range.
    slider->setMinimumValue(2);
    EXPECT_EQ(slider->minimumValue(), 2);
    EXPECT_EQ(slider->maximumValue(), 2);
    EXPECT_EQ(slider->value(), 2);
    // The other direction: lowering the maximum below the minimum pulls the minimum down with it,
    // so the range stays ordered after each setter and the value is taken along.
    slider->setMaximumValue(1);
    EXPECT_EQ(slider->minimumValue(), 1);
    EXPECT_EQ(slider->value(), 1);

    auto s = QVSlider::make(pf::Rect::make(0, 0, 200, 95));
    s->setValue(0.3);
    // Three values on 0..1 are 0, 0.5 and 1, and 0.3 is 0.6 of a step, so it moves to 0.5.
    s->setDiscreteValues(3);
    EXPECT_EQ(s->value(), 0.5) << "a new discrete count snaps the value";
    s->setValue(0.3);
    EXPECT_EQ(s->value(), 0.5);
    // Going back to continuous keeps the snapped 0.5; the 0.3 from before the snap is not
    // restored.
    s->setDiscreteValues(0);
    EXPECT_EQ(s->value(), 0.5);
    s->setValue(0.3);
    EXPECT_EQ(s->value(), 0.3) << "0 makes it continuous again";
    // Not a number is refused by every setter: value, range and thumb stay finite and as they were.
    s->setValue(std::nan(""));
    // NaN compares false with every number, so a clamp built on comparisons alone can let it
    // through. The setters therefore have to refuse it, or it would spread into the layout.
    s->setMinimumValue(std::nan(""));
    s->setMaximumValue(std::nan(""));
    EXPECT_EQ(s->value(), 0.3);
    EXPECT_EQ(s->minimumValue(), 0);
    EXPECT_EQ(s->maximumValue(), 1);
    s->layoutIfNeeded();
    EXPECT_TRUE(std::isfinite(s->currentValue()));
    EXPECT_TRUE(std::isfinite(s->thumbView()->frame().origin.x));
    s->setValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(s->value(), 1) << "an infinity clamps like any value past the end";
    // One discrete value leaves n - 1 = 0 steps to divide the range by, so the count must be 0 or
    // at least 2.
    EXPECT_THROW(s->setDiscreteValues(1), MVInvalidArgumentException);
    // The three calls break a precondition each: rounding needs a discrete count, a normalized
    // value must lie in 0..1, and a caption index must exist, while this slider has no captions.
    EXPECT_THROW((void)s->valueRoundedToNearestDiscrete(0.5), MVInvalidArgumentException);
    EXPECT_THROW((void)s->valueForNormalizedValue(1.5), MVInvalidArgumentException);
    EXPECT_THROW((void)s->valueForCaptionWithIndex(0), MVInvalidArgumentException);
    EXPECT_TRUE(events.empty()) << "code sends no events";
}

TEST_F(QVSliderTest, TheThumbSitsAtTheEndsAndTheTrackSplitsAtIt) {
    slider->setValue(0);
    settle();
    // The thumb's centre reaches 0 and 300 exactly, so half of the thumb hangs over the track at
    // either end and no inset enters the conversion from value to position.
    EXPECT_EQ(thumbX(), 0);
    slider->setValue(1);
    settle();
    EXPECT_EQ(thumbX(), kWidth);
    // The ratio is a share of the whole track, not of the filled part. The primary colour takes
    // 0.4 * 300 = 120 points, the secondary runs on to the thumb at 225 and is 105 wide, and the
    // empty part takes the last 75.
    slider->setPrimaryColorRatio(0.4);
    slider->setValue(0.75);
    settle();
    EXPECT_DOUBLE_EQ(thumbX(), 225);
    EXPECT_EQ(slider->primaryColorView()->frame(), pf::Rect::make(0, 32, 120, 5));
    EXPECT_EQ(slider->secondaryColorView()->frame(), pf::Rect::make(120, 32, 105, 5));
    EXPECT_EQ(slider->emptyColorView()->frame(), pf::Rect::make(225, 32, 75, 5));
    // The thumb is 2 by 14 points, centred on x = 225 and on the track's middle at 34.5.
    EXPECT_EQ(slider->thumbView()->frame(), pf::Rect::make(224, 34.5 - 7, 2, 14));
    // Left of the primary segment's end the secondary segment shows nothing.
    slider->setValue(0.2);
    settle();
    // At 0.2 the thumb is at 60, short of the primary colour's 120. The secondary width has to
    // stop at 0 here, as 60 - 120 would be negative.
    EXPECT_EQ(slider->secondaryColorView()->frame().width(), 0);

    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    qvtest::saveScreenshot((*image)->mat(), "slider");
    const double s = (*image)->scale();
    // One pixel row through the middle of the track crosses the fill, the thumb and the empty
    // part.
    const int y = int((kTop + trackY()) * s);
    auto px = [&](double x) { return qvtest::pixel(**image, int((kLeft + x) * s), y); };
    const cv::Vec4b white{255, 255, 255, 255};
    EXPECT_LE(qvtest::channelDistance(px(60), white), 10) << "the thumb at 0.2 of 300 points";
    const pf::Color empty = qv_quarvelMenuSliderEmptyColor();
    const cv::Vec4b emptyPixel{cv::saturate_cast<uchar>(empty.red * 255), cv::saturate_cast<uchar>(empty.green * 255),
                               cv::saturate_cast<uchar>(empty.blue * 255), 255};
    EXPECT_LE(qvtest::channelDistance(px(200), emptyPixel), 6) << "the empty track right of the thumb";
    // Asks for a clear difference from the empty colour, so a fill that is not drawn cannot pass.
    EXPECT_GT(qvtest::channelDistance(px(30), emptyPixel), 30) << "the primary colour left of it";
}

// The fill follows the value: drawn, the track is in the fill colours left of the thumb and in the
// empty colour right of it, with the default ratio (the primary colour all the way to the thumb)
// as with a smaller one (the secondary colour past the ratio's share).
TEST_F(QVSliderTest, TheFillEndsAtTheThumbWhateverTheRatio) {
    const pf::Color empty = qv_quarvelMenuSliderEmptyColor(), primary = qv_quarvelMenuSliderPrimaryColor(),
                    secondary = qv_quarvelMenuSliderSecondaryColor();
    auto pixelOf = [](const pf::Color& c) {
        return cv::Vec4b{cv::saturate_cast<uchar>(c.red * 255), cv::saturate_cast<uchar>(c.green * 255),
                         cv::saturate_cast<uchar>(c.blue * 255), 255};
    };
    const struct {
        double ratio, value;
    } cases[] = {{1.0, 0.1}, {1.0, 0.5}, {1.0, 0.9}, {0.4, 0.2}, {0.4, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio) + ", value " + std::to_string(c.value));
        slider->setPrimaryColorRatio(c.ratio);
        slider->setValue(c.value);
        settle();
        auto image = window->renderImage();
        ASSERT_TRUE(image.ok());
        const double s = (*image)->scale();
        const int y = int((kTop + trackY()) * s);
        // The primary colour ends at its share or at the thumb, whichever comes first. With ratio
        // 0.4 and value 0.2 that is min(120, 60) = 60, so no secondary colour is expected; with
        // value 0.8 it is 120 and the secondary runs to 240.
        const double thumb = kWidth * c.value, split = std::min(kWidth * c.ratio, thumb);
        // Every tenth of the track, away from the thumb and the split.
        for (double x = 5; x < kWidth; x += kWidth / 10) {
            if (std::abs(x - thumb) < 4 || std::abs(x - split) < 2) continue;
            const cv::Vec4b shown = qvtest::pixel(**image, int((kLeft + x) * s), y);
            // The thumb is tested first because the split never lies beyond it; what remains is
            // fill and is divided at the split.
            const cv::Vec4b expected = pixelOf(x > thumb ? empty : x < split ? primary : secondary);
            EXPECT_LE(qvtest::channelDistance(shown, expected), 6) << "at " << x << " of " << kWidth << " points";
        }
    }
}

TEST_F(QVSliderTest, AnEmptyRangeAndASingleCaptionHaveDefinedPositions) {
    // With both ends at 3 there is one possible value, and the 5 set below clamps to it. The
    // discrete count of 4 adds a step of width 0, a second place where a division could go wrong.
    slider->setMaximumValue(3);
    slider->setMinimumValue(3);
    slider->setDiscreteValues(4);
    slider->setValue(5, true);
    settle();
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(slider->currentValue(), 0);
    EXPECT_TRUE(std::isfinite(thumbX()));
    EXPECT_EQ(slider->valueRoundedToNearestDiscrete(3), 3);

    // Opens the range to 0..10 and sets 7, so that the tap on the caption has a visible change to
    // make.
    slider->setMinimumValue(0);
    slider->setMaximumValue(10);
    slider->setDiscreteValues(0);
    slider->setValue(7);
    slider->setCaptions({"Only"});
    settle();
    EXPECT_EQ(slider->valueForCaptionWithIndex(0), 0) << "the single caption stands for the minimum";
    const pf::Rect caption = slider->captionViews().front()->frame();
    EXPECT_EQ(caption.minX(), 0);
    // A single caption has no second one to divide the range with. It sits at the left edge and
    // takes the value from 7 to the minimum.
    touches.tap(at(caption.midX(), caption.midY()));
    advance(0.5);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(events, (Events{"began", "changed", "ended"}));
}

TEST_F(QVSliderTest, TappingACaptionSetsItsValueWithTheThreeEvents) {
    // Three captions spread evenly over 0..100 stand for 0, 50 and 100. The outer labels align
    // with the track's ends instead of being centred on them, so they do not stick out of the
    // slider.
    slider->setMaximumValue(100);
    slider->setCaptions({"Low", "Mid", "High"});
    slider->setValue(0);
    settle();
    const auto& labels = slider->captionViews();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0]->frame().minX(), 0);
    EXPECT_NEAR(labels[1]->frame().midX(), kWidth / 2, 1e-9);
    EXPECT_EQ(labels[2]->frame().maxX(), kWidth);
    // The track ends at 32 + 5 = 37 and the slider at 95, so the label's middle is at 66.
    EXPECT_FLOAT_EQ(labels[1]->frame().midY(), (37.0 + 95.0) / 2) << "centred between the track and the bottom";

    // Within 10 points below the middle caption's frame, outside the track's touch band.
    const pf::Rect mid = labels[1]->frame();
    touches.tap(at(mid.midX() + 3, mid.maxY() + 8));
    advance(0.5);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(events, (Events{"began", "changed", "ended"}));
    EXPECT_NEAR(thumbX(), kWidth / 2, 1e-9) << "the thumb glides there";

    // Replacing the captions takes the old labels away.
    auto old = labels[0];
    // The old label was copied first, which keeps it alive for the check after the slider has let
    // go of it.
    slider->setCaptions({"A", "B"});
    EXPECT_EQ(old->superview(), nullptr);
    EXPECT_EQ(slider->captionViews().size(), 2u);
}

TEST_F(QVSliderTest, DraggingTheThumbReportsChangesWhileContinuous) {
    slider->setValue(0.5);
    settle();
    touches.touchDown(1, at(thumbX(), trackY()));
    // Touching the thumb reports the beginning at once, before any movement, so a listener has to
    // expect a began without a change of value yet.
    EXPECT_EQ(events, Events{"began"});
    touches.touchMove(1, at(thumbX() + 30, trackY() + 5));
    touches.touchMove(1, at(200, trackY()));
    // The value follows the finger's x alone: 200 / 300, regardless of the vertical offset in the
    // move before.
    EXPECT_NEAR(slider->value(), 200.0 / kWidth, 1e-9);
    EXPECT_EQ(events, (Events{"began", "changed", "changed"}));
    touches.touchUp(1);
    advance(0.5);
    // The release adds one more changed before ended, so a listener gets the final value even if
    // the last move already reported it.
    EXPECT_EQ(events, (Events{"began", "changed", "changed", "changed", "ended"}));

    // Not continuous: only the end reports.
    events.clear();
    // The moves no longer report, but the value still ends where the finger lifts, at 90 / 300 =
    // 0.3.
    slider->setContinuous(false);
    touches.touchDown(1, at(thumbX(), trackY()));
    touches.touchMove(1, at(100, trackY()));
    touches.touchMove(1, at(90, trackY()));
    touches.touchUp(1);
    advance(0.5);
    EXPECT_EQ(events, (Events{"began", "changed", "ended"}));
    EXPECT_NEAR(slider->value(), 0.3, 1e-9);
}

TEST_F(QVSliderTest, ADiscreteDragReportsStepChangesAndGlidesToTheNearestStep) {
    // Five values give the steps 0, 0.25, 0.5, 0.75 and 1. During the drag a report depends on the
    // nearest step changing, not on the finger moving.
    slider->setDiscreteValues(5);
    slider->setValue(0.5);
    settle();
    touches.touchDown(1, at(thumbX(), trackY()));
    touches.touchMove(1, at(160, trackY()));  // 0.533: still the 0.5 step
    EXPECT_EQ(events, Events{"began"});
    touches.touchMove(1, at(200, trackY()));  // 0.667: the 0.75 step
    EXPECT_EQ(events, (Events{"began", "changed"}));
    EXPECT_NEAR(slider->value(), 200.0 / kWidth, 1e-9) << "the finger is followed smoothly";
    touches.touchUp(1);
    // The value is on the step as soon as the finger lifts, while the drawn thumb still has to
    // travel from 200 to 225. Code that needs the result can read it without waiting for the
    // glide.
    EXPECT_EQ(slider->value(), 0.75);
    advance(0.1);
    // Read from the presentation layer 0.1 s into the glide, since only that shows the thumb
    // between its two resting places.
    const double midway = slider->thumbView()->layer()->presentationLayer()->position().x;
    EXPECT_GT(midway, 200);
    EXPECT_LT(midway, 225) << "the thumb glides to the step";
    advance(0.5);
    EXPECT_EQ(thumbX(), 225);
}

TEST_F(QVSliderTest, LiftingWithoutMovingOrLeavingTheZoneEndsTheDrag) {
    slider->setValue(0.5);
    settle();
    // A touch 10 points off the centre in both directions still takes hold of the thumb. Lifting
    // without a move leaves 0.5 and does not jump to the finger's 160 / 300.
    touches.touchDown(1, at(thumbX() + 10, trackY() + 10));
    touches.touchUp(1);
    advance(0.5);
    EXPECT_EQ(events, (Events{"began", "changed", "ended"})) << "one drag, no second report from the tap";
    EXPECT_EQ(slider->value(), 0.5);

    // Leaving the slider's bounds (widened by 22 points sideways) ends the drag at once.
    events.clear();
    touches.touchDown(1, at(thumbX(), trackY()));
    // x = 310 is past the track but inside the widened limit of 322, so the drag goes on and the
    // value clamps to 1. The next move to 330 crosses the limit and brings the final changed and
    // ended.
    touches.touchMove(1, at(kWidth + 10, trackY()));
    EXPECT_EQ(slider->value(), 1);
    touches.touchMove(1, at(kWidth + 30, trackY()));
    EXPECT_EQ(events, (Events{"began", "changed", "changed", "ended"}));
    touches.touchMove(1, at(100, trackY()));
    touches.touchUp(1);
    advance(0.5);
    EXPECT_EQ(events.size(), 4u) << "nothing after the drag ended";
    EXPECT_EQ(slider->value(), 1);
}

TEST_F(QVSliderTest, ATouchAwayFromTheThumbDoesNotDragButATapInTheBandMovesIt) {
    slider->setValue(0.5);
    settle();
    // 60 points left of the thumb, in the track's band: no drag.
    touches.touchDown(1, at(90, trackY()));
    // The finger travels 50 points, so the touch is no tap either and the value stays at 0.5.
    touches.touchMove(1, at(40, trackY()));
    EXPECT_TRUE(events.empty());
    touches.touchUp(1);
    advance(0.5);
    EXPECT_EQ(slider->value(), 0.5);

    // 15 points below the track's middle is still within its touch band. The tap sets 90 / 300 =
    // 0.3 although the thumb is 60 points away, too far for a drag.
    touches.tap(at(90, trackY() + 15));
    advance(0.5);
    EXPECT_DOUBLE_EQ(slider->value(), 0.3);
    EXPECT_EQ(events, (Events{"began", "changed", "ended"}));

    // Outside the band and away from any caption, a tap does nothing.
    events.clear();
    touches.tap(at(90, 85));
    advance(0.5);
    EXPECT_TRUE(events.empty());
    EXPECT_DOUBLE_EQ(slider->value(), 0.3);
}

TEST_F(QVSliderTest, TheSelectedCaptionIsStoredWhileHiddenAndShownWhenTurnedOn) {
    const pf::AttributedString text("42 %", pf::TextAttributes{});
    // No view exists for the caption yet, so this call must cope with having nothing to show it
    // in.
    slider->setSelectedCaption(text);
    EXPECT_EQ(slider->selectedCaptionView(), nullptr);
    slider->setHasSelectedCaption(true);
    settle();
    ASSERT_NE(slider->selectedCaptionView(), nullptr);
    EXPECT_EQ(slider->selectedCaptionView()->text(), "") << "shown empty until the next caption";
    // The track moves down from 32 to 61 to make room, and the caption is centred in the space
    // above it, at 30.5. Anything that aims at the track has to ask for trackTop() again after the
    // switch.
    EXPECT_EQ(slider->trackTop(), 61);
    EXPECT_NEAR(slider->selectedCaptionView()->frame().midY(), 61 / 2.0, 1e-9);
    slider->setSelectedCaption(text);
    EXPECT_EQ(slider->selectedCaptionView()->text(), "42 %");
    // Turning the caption off removes its view and brings the track back to 32, so a view fetched
    // earlier is no longer the slider's.
    slider->setHasSelectedCaption(false);
    EXPECT_EQ(slider->selectedCaptionView(), nullptr);
    EXPECT_EQ(slider->trackTop(), 32);
}

}  // namespace slider_tests
}  // namespace
