/*
 * Checks the values that a movement event holds after construction, and which events may be paired
 * with which phase. The first test builds translation, rotation and scaling events through their
 * static factories and reads the accessors back, so a field set in the wrong state shows up as a
 * point that is not NaN or a scalar that is not 0. The second test passes translation events on to
 * the transformation input data and expects either an object that returns its arguments or
 * MVInvalidArgumentException. Neither test needs a canvas or touches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "MVKit/MVException.h"
#include "MVKit/MVGeometry.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"

namespace {
namespace movement_event_tests {

// NaN compares unequal even to itself, so an unset point cannot be found with ==. Both coordinates
// have to be NaN; a half-filled point counts as set.
bool isNaNPoint(pf::Point p) {
    return std::isnan(p.x) && std::isnan(p.y);
}

// Each factory fills the fields of its state and leaves every other point NaN and every other
// scalar 0 (a began or ended scaling has scale 0, not 1).
TEST(QVObjectMovementEvent, FactoriesSetOnlyTheFieldsOfTheirState) {
    // Both points are exactly representable, so they can be compared with ==. The zero translation
    // differs from an unset one, which would be NaN.
    const pf::Point p{12.5, -3}, t{0, 0};
    auto tb = QVObjectTranslationEvent::translationBeganEventWithLocation(p);
    auto ta = QVObjectTranslationEvent::translationActiveEventWithLocation(p, t);
    auto te = QVObjectTranslationEvent::translationEndedEventWithLocation(p);
    EXPECT_EQ(tb->type().value(), QVObjectMovementEventTypeTranslation);
    EXPECT_EQ(tb->state().value(), QVObjectMovementEventStateBegan);
    EXPECT_EQ(tb->startLocation(), p);
    EXPECT_TRUE(isNaNPoint(tb->currentTranslation()) && isNaNPoint(tb->currentLocation()) &&
                isNaNPoint(tb->endLocation()));
    EXPECT_EQ(ta->state().value(), QVObjectMovementEventStateActive);
    EXPECT_EQ(ta->currentTranslation(), t) << "a step without movement is legal";
    EXPECT_EQ(ta->currentLocation(), p);
    EXPECT_TRUE(isNaNPoint(ta->startLocation()) && isNaNPoint(ta->endLocation()));
    EXPECT_EQ(te->state().value(), QVObjectMovementEventStateEnded);
    EXPECT_EQ(te->endLocation(), p);
    EXPECT_TRUE(isNaNPoint(te->startLocation()) && isNaNPoint(te->currentTranslation()) &&
                isNaNPoint(te->currentLocation()));

    // Rotation and scaling share one layout; the table walks both.
    struct TwoFinger {
        const char* name;
        std::shared_ptr<QVObjectMovementEvent> event;
        // Raw values as the accessors return them: type 1 is rotation and 2 is scaling; state runs
        // 0, 1, 2 for began, active, ended.
        std::uint64_t type, state;
        pf::Point start, current, end;
        // The start diameter, then the current angle for a rotation or the current scale for a
        // scaling.
        double diameter, value;
    };
    const pf::Point nan = MVNaNPoint();
    const TwoFinger cases[] = {
        {"rotation began", QVObjectRotationEvent::rotationBeganEventWithAnchorPoint(p, 80), 1, 0, p, nan, nan, 80, 0},
        {"rotation active", QVObjectRotationEvent::rotationActiveEventWithAnchorPoint(p, -0.25), 1, 1, nan, p, nan, 0,
         -0.25},
        {"rotation ended", QVObjectRotationEvent::rotationEndedEventWithLocation(p), 1, 2, nan, nan, p, 0, 0},
        {"scaling began", QVObjectScalingEvent::scalingBeganEventWithAnchorPoint(p, 0), 2, 0, p, nan, nan, 0, 0},
        {"scaling active", QVObjectScalingEvent::scalingActiveEventWithAnchorPoint(p, 1.25), 2, 1, nan, p, nan, 0,
         1.25},
        {"scaling ended", QVObjectScalingEvent::scalingEndedEventWithLocation(p), 2, 2, nan, nan, p, 0, 0},
    };
    // The expected point b decides: where it is NaN the actual point must be NaN too, otherwise
    // the two must be equal.
    auto same = [](pf::Point a, pf::Point b) { return isNaNPoint(b) ? isNaNPoint(a) : a == b; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event->type().value(), c.type);
        EXPECT_EQ(c.event->state().value(), c.state);
        pf::Point start, current, end;
        double diameter, value;
        // The anchor accessors are read through the concrete class. An event that is no rotation
        // has to be a scaling, and the assertion below stops the test before a null pointer is
        // used.
        if (auto r = std::dynamic_pointer_cast<QVObjectRotationEvent>(c.event)) {
            start = r->startAnchorPoint(), current = r->currentAnchorPoint(), end = r->endAnchorPoint();
            diameter = r->startDiameter(), value = r->currentAngle();
        } else {
            auto s = std::dynamic_pointer_cast<QVObjectScalingEvent>(c.event);
            ASSERT_TRUE(s);
            start = s->startAnchorPoint(), current = s->currentAnchorPoint(), end = s->endAnchorPoint();
            diameter = s->startDiameter(), value = s->currentScale();
        }
        EXPECT_TRUE(same(start, c.start) && same(current, c.current) && same(end, c.end));
        EXPECT_EQ(diameter, c.diameter);
        EXPECT_EQ(value, c.value);
    }
}

// The phase travels only with events that fit it: Began with began events, Ended with ended ones,
// Active with any; missing objects are refused.
TEST(QVObjectTransformationInputData, PairsPhasesWithEventStatesAndRefusesMissingObjects) {
    auto object = std::make_shared<pf::Object>();
    // The index of an event equals its raw state, which lets the loop below use eventState for
    // both.
    const std::shared_ptr<QVObjectMovementEvent> events[] = {
        QVObjectTranslationEvent::translationBeganEventWithLocation({1, 2}),
        QVObjectTranslationEvent::translationActiveEventWithLocation({1, 2}, {3, 4}),
        QVObjectTranslationEvent::translationEndedEventWithLocation({1, 2}),
    };
    for (std::uint64_t phase = 0; phase < 3; ++phase)
        for (std::uint64_t eventState = 0; eventState < 3; ++eventState) {
            // Of the nine pairs five fit: phase 1 with the three states, 0 with 0 and 2 with 2.
            // Phase 0 with an ended event, for example, must throw.
            const bool fits = phase == 1 || phase == eventState;
            // Wrapping the call lets the same construction run either for its result or inside
            // EXPECT_THROW.
            auto make = [&] {
                return QVObjectTransformationInputData::make(QVObjectTransformationEventState(phase), object,
                                                             events[eventState]);
            };
            if (fits) {
                auto data = make();
                EXPECT_EQ(data->originalObject(), object);
                EXPECT_EQ(data->event(), events[eventState]);
                EXPECT_EQ(data->state().value(), phase);
            } else {
                EXPECT_THROW(make(), MVInvalidArgumentException) << phase << " " << eventState;
            }
        }
    // Phase 1 accepts the events of the three states, so the null argument is the sole reason for
    // the refusal here and below.
    EXPECT_THROW(QVObjectTransformationInputData::make(QVObjectTransformationEventState(1), nullptr, events[1]),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVObjectTransformationInputData::make(QVObjectTransformationEventState(1), object, nullptr),
                 MVInvalidArgumentException);
}

}  // namespace movement_event_tests
}  // namespace
