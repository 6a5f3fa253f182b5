/*
 * Checks how a pan over a canvas changes a bounded property, along with the range helpers that
 * turn values into fractions, texts and clamped steps. The helper tests work on small bounded
 * objects and on real processors. The drag tests call mvViewPanned directly, with the recognizer
 * left disabled, and give each call the movement since the last one and not a running total. A
 * drag needs Began first, which picks the item and already applies a step; Ended or Cancelled lets
 * the item go. Results are read from the target property, the delegate's calls and the events
 * posted on the bus.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "MVKit/MVException.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/views/View.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace QVValueAdjustBehaviorTest {

// A bounded value with a range chosen per test and, optionally, a text of its own.
class RangedValue : public pf::Object {
    // The range helpers are given only the key "level" and take its bounds from minLevel and
    // maxLevel, so these property names must keep that pattern.
    PF_CLASS(RangedValue, pf::Object)
public:
    PF_PROPERTY(double, level, Level, 0)
    PF_PROPERTY(double, minLevel, MinLevel, 0)
    PF_PROPERTY(double, maxLevel, MaxLevel, 1)
    static void describe(pf::ClassDescription<RangedValue>&) {}
};
// Supplies its own text through the presentableLevel handler, which then replaces the percentage.
// Without the registration in describe, the getter could not be found by name.
class LabelledValue : public RangedValue {
    PF_CLASS(LabelledValue, RangedValue)
public:
    std::string presentableLevel() { return "Level " + std::to_string(static_cast<int>(level() * 10)); }
    static void describe(pf::ClassDescription<LabelledValue>& d) {
        d.handler("presentableLevel", &LabelledValue::presentableLevel);
    }
};

// Merges three event classes into one log, so tests can check their order across classes as well
// as their number.
class ValueAdjustEvents : public pf::Object {
    PF_CLASS(ValueAdjustEvents, pf::Object)
public:
    std::vector<std::string> log;
    std::vector<double> values;
    std::vector<pf::Point> raw;
    void onAdjusted(const std::shared_ptr<QVValueAdjustedEvent>& e) {
        log.push_back("adjusted " + e->keyPath());
        values.push_back(e->value());
    }
    void onRaw(const std::shared_ptr<QVValueAdjustedRawEvent>& e) {
        log.push_back("raw " + e->keyPath());
        raw.push_back(e->translation());
    }
    void onGesture(const std::shared_ptr<QVGestureEvent>& e) {
        // Other gestures travel in the same event class, so only value adjustments are logged.
        if (e->gesture() == QVGestureEvent::ValueAdjust)
            log.push_back(e->state() == QVGestureEvent::Began ? "began" : "ended");
    }
    static void describe(pf::ClassDescription<ValueAdjustEvents>&) {}
};

// Item and target are plain fields that a test can null or swap between callbacks to reach the
// error cases.
class Delegate : public QVValueAdjustBehaviorDelegate {
public:
    std::shared_ptr<QVFeatureItem> item;
    std::shared_ptr<pf::Object> target;
    std::vector<std::string> calls;
    std::vector<double> values;
    std::shared_ptr<pf::Object> targetObjectForFeatureItem(const QVFeatureItem&) override { return target; }
    std::shared_ptr<QVFeatureItem> itemAffectedByValueAdjust() override { return item; }
    void itemAdjustedToValue(const std::shared_ptr<QVFeatureItem>&, double value) override {
        calls.push_back("adjusted");
        values.push_back(value);
    }
    void itemAdjustBegan(const std::shared_ptr<QVFeatureItem>&) override { calls.push_back("began"); }
    void itemAdjustEnded(const std::shared_ptr<QVFeatureItem>&) override { calls.push_back("ended"); }
};

// Holds real processors, whose declared ranges the tests rely on: brightness from -1 to 1,
// transition from 0 to 1 and spread up to 100.
class QVValueAdjustTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        input = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        adjust = std::make_shared<MVAdjustProcessor>(input, output);
        vignetting = std::make_shared<MVProceduralVignetting>(output);
    }
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<MVAdjustProcessor> adjust;
    std::shared_ptr<MVProceduralVignetting> vignetting;
};

// The weights against s = a²(3 − 2a) with a the increment's angle from the horizontal as a
// fraction of a right angle, taken from the angle directly rather than from atan.
TEST(QVValueAdjustWeights, FollowTheSmoothstepOfTheAngle) {
    // At 30 degrees a is 1/3 and s is 1/9 × 7/3, about 0.259, giving weights of about 0.741 across
    // and 0.026 down.
    for (double degrees : {0.0, 10.0, 22.5, 30.0, 45.0, 60.0, 67.5, 80.0, 89.0, 90.0}) {
        const double a = degrees / 90;
        const double s = a * a * (3 - 2 * a);
        const double radians = degrees * std::numbers::pi / 180;
        // Length and signs vary while the expected weights stay the same: only the steepness of
        // the movement counts, and the weights are never negative.
        for (double length : {1.0, 37.0})
            for (int sx : {1, -1})
                for (int sy : {1, -1}) {
                    const pf::Point t{sx * length * std::cos(radians), sy * length * std::sin(radians)};
                    const pf::Point w = QVValueAdjustBehavior::dynamicFactorForTranslation(t);
                    EXPECT_NEAR(w.x, 1 - s, 1e-9) << degrees << " " << sx << " " << sy;
                    EXPECT_NEAR(w.y, 0.1 * s, 1e-9) << degrees << " " << sx << " " << sy;
                }
    }
    // The cosine of 90 degrees computed above is about 6e-17 and not zero. This increment has an x
    // of exactly 0, where a slope y/x has no finite value.
    const pf::Point vertical = QVValueAdjustBehavior::dynamicFactorForTranslation(pf::Point{0, -5});
    EXPECT_DOUBLE_EQ(vertical.x, 0);
    EXPECT_DOUBLE_EQ(vertical.y, 0.1);
}

TEST_F(QVValueAdjustTest, PresentableTextOfRealParameters) {
    struct Case {
        std::string key;
        double value;
        const char* text;
    };
    adjust->setBrightness(-0.379);
    adjust->setContrast(0.5);
    vignetting->setTransition(0.379);
    vignetting->setSpread(37.9);
    // Percentages are cut towards zero: -0.379 gives "-37", where rounding would give "-38".
    for (const Case& c : {Case{"brightness", -0.379, "-37"}, Case{"contrast", 0.5, "50"}}) {
        EXPECT_EQ(qv_presentableValueForKeyPath(*adjust, c.key), c.text) << c.key;
        EXPECT_TRUE(qv_isValueRangeSymmetricForKey(*adjust, c.key));
    }
    EXPECT_EQ(qv_presentableValueForKeyPath(*vignetting, "transition"), "37");
    // The text is a share of the range and not the raw number times 100: 37.9 out of 100 reads
    // "37", just as 0.379 out of 1 does.
    EXPECT_EQ(qv_presentableValueForKeyPath(*vignetting, "spread"), "37");
    EXPECT_FALSE(qv_isValueRangeSymmetricForKey(*vignetting, "spread"));
    EXPECT_DOUBLE_EQ(qv_minValueForKeyPath(*adjust, "brightness").doubleValue(), -1);
    EXPECT_DOUBLE_EQ(qv_maxValueForKeyPath(*vignetting, "spread").doubleValue(), 100);
    EXPECT_DOUBLE_EQ(qv_defaultValueForKeyPath(*vignetting, "spread").doubleValue(), 100);
}

TEST(QVPropertyRangeTest, TextsOfOwnGetterEmptyAndUnsupportedRanges) {
    auto labelled = std::make_shared<LabelledValue>();
    labelled->setLevel(0.3);
    EXPECT_EQ(qv_presentableValueForKeyPath(*labelled, "level"), "Level 3");
    // This text skips the object's own getter and formats the current 0.3 as a percentage. It does
    // not describe the property's default, which is 0.
    EXPECT_EQ(qv_defaultPresentableValueForKeyPath(*labelled, "level"), "30");

    auto ranged = std::make_shared<RangedValue>();
    // With minimum and maximum equal there is no width to divide by, so text and fraction are
    // fixed at zero.
    ranged->setMinLevel(2);
    ranged->setMaxLevel(2);
    ranged->setLevel(2);
    EXPECT_EQ(qv_presentableValueForKeyPath(*ranged, "level"), "0");
    EXPECT_DOUBLE_EQ(qv_fractionInRangeForKeyPath(*ranged, "level"), 0);
    EXPECT_FALSE(qv_isValueRangeSymmetricForKey(*ranged, "level"));

    // A range from 1 to 3 neither starts at zero nor is symmetric around it, so it has no
    // percentage text and is refused. An unknown key raises a different exception.
    ranged->setMinLevel(1);
    ranged->setMaxLevel(3);
    EXPECT_THROW((void)qv_presentableValueForKeyPath(*ranged, "level"), MVInternalInconsistencyException);
    EXPECT_THROW((void)qv_presentableValueForKeyPath(*ranged, "missing"), MVInvalidArgumentException);
}

TEST(QVPropertyRangeTest, FractionsStepsAndClampingAlsoForReversedRanges) {
    auto ranged = std::make_shared<RangedValue>();
    ranged->setMinLevel(-2);
    ranged->setMaxLevel(6);
    ranged->setLevel(0);
    // The range is 8 wide and 0 lies 2 above the minimum, so the fraction is 2/8. Values outside
    // the range give 0 or 1.
    EXPECT_DOUBLE_EQ(qv_fractionInRangeForKeyPath(*ranged, "level"), 0.25);
    EXPECT_DOUBLE_EQ(qv_fractionForValueInRange(*ranged, 9, "level"), 1);
    EXPECT_DOUBLE_EQ(qv_fractionForValueInRange(*ranged, -9, "level"), 0);
    EXPECT_DOUBLE_EQ(qv_valueForFractionInRange(*ranged, 0.5, "level"), 2);
    EXPECT_DOUBLE_EQ(qv_valueForFractionInRange(*ranged, 1.5, "level"), 6);
    // The delta is a fraction of the range and is added to the current value: 0 + 0.5 × 8 is 4. A
    // full step would reach 8 and stops at 6.
    EXPECT_DOUBLE_EQ(qv_valueForKeyPathWithDelta(*ranged, "level", 0.5), 4);
    EXPECT_DOUBLE_EQ(qv_valueForKeyPathWithDelta(*ranged, "level", 1), 6);
    EXPECT_DOUBLE_EQ(qv_valueForKeyPathWithDelta(*ranged, "level", -1), -2);

    // A minimum above the maximum still clamps into the closed interval between them.
    ranged->setMinLevel(6);
    ranged->setMaxLevel(-2);
    ranged->setLevel(0);
    // The width is now 6 to -2, or -8, so a delta of -1 moves up to 8 and stops at 6. Passing the
    // bounds to a clamp unsorted would break this case.
    EXPECT_DOUBLE_EQ(qv_valueForKeyPathWithDelta(*ranged, "level", -1), 6);
    EXPECT_DOUBLE_EQ(qv_valueForKeyPathWithDelta(*ranged, "level", 1), -2);
    EXPECT_DOUBLE_EQ(qv_valueForFractionInRange(*ranged, 2, "level"), -2);

    auto other = std::make_shared<RangedValue>();
    other->setMinLevel(0);
    other->setMaxLevel(100);
    ranged->setMinLevel(-2);
    ranged->setMaxLevel(6);
    // The value 0 sits a quarter of the way from -2 to 6, which is 25 on a scale of 0 to 100.
    EXPECT_DOUBLE_EQ(qv_valueForKeyPathMappedToRange(*ranged, "level", "level", *other), 25);
    EXPECT_EQ(qv_capitalizedFirstLetterOfString("blackPointShift"), "BlackPointShift");
}

class QVValueAdjustDragTest : public QVValueAdjustTest {
protected:
    void SetUp() override {
        QVValueAdjustTest::SetUp();
        // At 200 by 100 points, a sideways movement counts as a fraction of 200 and a vertical one
        // as a fraction of 100.
        canvas = pf::View::make(pf::Rect::make(0, 0, 200, 100));
        behavior = QVValueAdjustBehavior::make(canvas);
        delegate = std::make_shared<Delegate>();
        item = std::make_shared<QVFeatureValueItem>();
        // The item's key and its target property differ only in their first letter. Raw events
        // carry "Transition", adjusted events "transition", so the log shows which path was used.
        item->setKey("Transition");
        item->setTargetObjectValueKeyPath(std::string("transition"));
        delegate->item = item;
        delegate->target = vignetting;
        behavior->setDelegate(delegate);
        events = std::make_shared<ValueAdjustEvents>();
        auto bus = QVEventBus::instance();
        bus->observeClass(&QVValueAdjustedEvent::staticClass(), events, "onAdjusted:", &ValueAdjustEvents::onAdjusted);
        bus->observeClass(&QVValueAdjustedRawEvent::staticClass(), events, "onRaw:", &ValueAdjustEvents::onRaw);
        bus->observeClass(&QVGestureEvent::staticClass(), events, "onGesture:", &ValueAdjustEvents::onGesture);
    }
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(events.get(), nullptr);
        behavior.reset();
        QVValueAdjustTest::TearDown();
    }
    std::shared_ptr<pf::View> canvas;
    std::shared_ptr<QVValueAdjustBehavior> behavior;
    std::shared_ptr<Delegate> delegate;
    std::shared_ptr<QVFeatureValueItem> item;
    std::shared_ptr<ValueAdjustEvents> events;
};

using State = pf::GestureRecognizerState;

TEST_F(QVValueAdjustDragTest, HorizontalHalfWidthMovesHalfTheRangeAndClampsAtTheEnds) {
    vignetting->setTransition(0.2);
    // Began and Ended each apply their own 50/200, so the value goes from 0.2 through 0.45 to 0.7.
    behavior->mvViewPanned(State::Began, pf::Point{50, 0});
    behavior->mvViewPanned(State::Ended, pf::Point{50, 0});
    EXPECT_NEAR(vignetting->transition(), 0.7, 1e-12);
    // Ending the drag releases the item, so a later step needs a new Began.
    EXPECT_EQ(behavior->affectedItem(), nullptr);

    vignetting->setTransition(0.2);
    events->log.clear();
    delegate->calls.clear();
    behavior->mvViewPanned(State::Began, pf::Point{-100, 0});
    behavior->mvViewPanned(State::Changed, pf::Point{-100, 0});
    EXPECT_DOUBLE_EQ(vignetting->transition(), 0);
    // Clamping left the value where it was, yet it is written and reported again.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"began", "adjusted", "adjusted"}));
    EXPECT_EQ(events->log, (std::vector<std::string>{"began", "raw Transition", "adjusted transition", "raw Transition",
                                                     "adjusted transition"}));
    // The raw event carries the movement as a fraction of the canvas, -100/200, even though
    // clamping used none of it.
    EXPECT_EQ(events->raw.back().x, -0.5);
}

TEST_F(QVValueAdjustDragTest, UpwardDragOverTheWholeHeightRaisesByATenth) {
    vignetting->setTransition(0.3);
    // Upward movement is negative in view coordinates and raises the value. The steps add 0.1 ×
    // 60/100 and 0.1 × 40/100, together a tenth of the range.
    behavior->mvViewPanned(State::Began, pf::Point{0, -60});
    behavior->mvViewPanned(State::Ended, pf::Point{0, -40});
    EXPECT_NEAR(vignetting->transition(), 0.4, 1e-12);
    // An increment at 45° takes half of each weight: 0.5 × 20/200 − 0.05 × 20/100.
    vignetting->setTransition(0.5);
    behavior->mvViewPanned(State::Began, pf::Point{20, 20});
    EXPECT_NEAR(vignetting->transition(), 0.54, 1e-12);
}

TEST_F(QVValueAdjustDragTest, StillEndWritesWithoutRawEventAndCancelAppliesNoStep) {
    vignetting->setTransition(0.4);
    // The first step adds 20/200 and brings the value to 0.5, which the still end below writes
    // again unchanged.
    behavior->mvViewPanned(State::Began, pf::Point{20, 0});
    events->log.clear();
    delegate->calls.clear();
    behavior->mvViewPanned(State::Ended, pf::Point{0, 0});
    // No movement means no raw event, yet the value is still written and reported before the drag
    // ends.
    EXPECT_EQ(events->log, (std::vector<std::string>{"adjusted transition", "ended"}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"adjusted", "ended"}));
    EXPECT_NEAR(events->values.back(), 0.5, 1e-12);

    behavior->mvViewPanned(State::Began, pf::Point{0, 0});
    events->log.clear();
    delegate->calls.clear();
    // A cancelled drag drops its last increment. Applying 80/200 would have given 0.9, but the
    // value stays at 0.5 and only the end is reported.
    behavior->mvViewPanned(State::Cancelled, pf::Point{80, 0});
    EXPECT_NEAR(vignetting->transition(), 0.5, 1e-12);
    EXPECT_EQ(events->log, (std::vector<std::string>{"ended"}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"ended"}));
    EXPECT_EQ(behavior->affectedItem(), nullptr);
}

TEST_F(QVValueAdjustDragTest, MissingItemTargetOrKeyPathIsRefused) {
    // No Began has come first, so there is no item to change. That and a missing item raise one
    // exception type, a missing target or key path another.
    EXPECT_THROW(behavior->mvViewPanned(State::Changed, pf::Point{1, 0}), MVInternalInconsistencyException);
    delegate->item = nullptr;
    EXPECT_THROW(behavior->mvViewPanned(State::Began, pf::Point{1, 0}), MVInternalInconsistencyException);
    delegate->item = item;
    delegate->target = nullptr;
    EXPECT_THROW(behavior->mvViewPanned(State::Began, pf::Point{1, 0}), MVInvalidArgumentException);
    delegate->target = vignetting;
    item->setTargetObjectValueKeyPath(std::nullopt);
    EXPECT_THROW(behavior->mvViewPanned(State::Began, pf::Point{1, 0}), MVInvalidArgumentException);
    // Possible and failed callbacks do nothing.
    behavior->mvViewPanned(State::Possible, pf::Point{1, 0});
    behavior->mvViewPanned(State::Failed, pf::Point{1, 0});
}

// With a preset chosen the drag moves the preset's intensity, which the presets category names as
// its value: it is set by name like any other value, within its range.
TEST_F(QVValueAdjustDragTest, DragWithAPresetChosenMovesThePresetIntensity) {
    auto mask = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
    auto clarity = std::make_shared<QVClarityProcessor>(input, mask, output);
    // At full intensity the preset sets sharpen to 0.8. The test expects half intensity to give
    // 0.4, so the blend starts from a sharpen of 0.
    auto preset = QVFeaturePresetItem::presetWithKey("Crisp", pf::Dictionary{{pf::Value("sharpen"), pf::Value(0.8)}}, 1);
    qv_setPreset(*clarity, preset);
    ASSERT_DOUBLE_EQ(qv_presetIntensity(*clarity), 1);
    item->setTargetObjectValueKeyPath(std::string("qv_presetIntensity"));
    delegate->target = clarity;

    // Half the width to the left takes half the range off; the sharpen value follows the blend.
    behavior->mvViewPanned(State::Began, pf::Point{-100, 0});
    EXPECT_NEAR(qv_presetIntensity(*clarity), 0.5, 1e-12);
    EXPECT_NEAR(clarity->sharpen(), 0.4, 1e-9);
    behavior->mvViewPanned(State::Changed, pf::Point{-100, 0});
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*clarity), 0);
    // 40/200 of the width brings the intensity back up from 0 to 0.2.
    behavior->mvViewPanned(State::Ended, pf::Point{40, 0});
    EXPECT_NEAR(qv_presetIntensity(*clarity), 0.2, 1e-12);
    // The preset stays chosen although its intensity passed through zero on the way.
    EXPECT_EQ(qv_preset(*clarity), preset);
    EXPECT_EQ(delegate->values.back(), qv_presetIntensity(*clarity));

    // By name, outside the range or not a number: refused, nothing changes.
    for (double bad : {1.5, -0.25, std::nan("")}) {
        EXPECT_THROW(static_cast<void>(clarity->setValueForKeyPath(pf::Value(bad), "qv_presetIntensity")),
                     MVInvalidArgumentException)
            << bad;
        EXPECT_NEAR(qv_presetIntensity(*clarity), 0.2, 1e-12);
    }
}

// The behaviour adds its recognizer to the canvas when made and takes it away when destroyed, so
// the canvas never keeps one whose behaviour is gone.
TEST_F(QVValueAdjustDragTest, RecognizerIsDisabledOnTheCanvasAndLeavesWithTheBehaviour) {
    ASSERT_EQ(canvas->gestureRecognizers().size(), 1u);
    EXPECT_EQ(canvas->gestureRecognizers()[0], behavior->panGestureRecognizer());
    // Creating the behaviour does not make the canvas react to pans: the recognizer starts
    // disabled and has to be enabled separately.
    EXPECT_FALSE(behavior->panGestureRecognizer()->isEnabled());
    behavior.reset();
    EXPECT_TRUE(canvas->gestureRecognizers().empty());
}

}  // namespace QVValueAdjustBehaviorTest
}  // namespace
