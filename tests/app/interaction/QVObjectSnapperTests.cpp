/*
 * Drives two snappers through hand-made transformation steps and checks when they move an object,
 * when they hand it back unchanged and which modules they report. Each step pairs a quad with a
 * movement event, which stepData wraps into the input data a snapper reads. The snap modules keep
 * state between steps: the first Active step primes them, a later one can snap, and resetState
 * releases them, so the order of calls within a test matters. RecordingSnapperDelegate collects
 * the reports in the order they arrive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "MVKit/MVException.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/snapping/QVObjectAngleSnapper.h"
#include "app/interaction/snapping/QVObjectCenterSnapper.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"

namespace {
namespace object_snapper_tests {

constexpr double kPi = std::numbers::pi;

class RecordingSnapperDelegate : public QVSnapModuleDelegate {
public:
    // True stands for a snap, false for a release. The values are dropped, but the module pointer
    // is kept so that a test can compare identity and order.
    std::vector<std::pair<bool, std::shared_ptr<QVSnapModule>>> calls;
    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& m, const pf::Value&) override {
        calls.emplace_back(true, m);
    }
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& m,
                                                      const pf::Value&) override {
        calls.emplace_back(false, m);
    }
};

std::shared_ptr<QVTransformableQuad> quadAt(double x, double y, double w, double h) {
    return MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(x, y, w, h));
}

pf::Value stepData(const std::shared_ptr<pf::Object>& original, std::shared_ptr<QVObjectMovementEvent> event) {
    // Any state other than Began and Ended becomes Active. The state is read in its own statement,
    // before the event is moved into the input data.
    const auto state = event->state().value() == QVObjectMovementEventStateBegan  ? QVObjectTransformationEventStateBegan
                       : event->state().value() == QVObjectMovementEventStateEnded ? QVObjectTransformationEventStateEnded
                                                                                 : QVObjectTransformationEventStateActive;
    return pf::Value(QVObjectTransformationInputData::make(QVObjectTransformationEventState(state), original, std::move(event)));
}

// The content's centre lines of a 1000 × 800 content: x = 500 and y = 400.
std::shared_ptr<QVObjectCenterSnapper> centerSnapper() {
    // New modules are built on each call, so a value primed in one test cannot reach another.
    auto vertical = QVPointToLineSnapModule::withLineThroughPoint({500, 0}, {500, 800}, 10, 20, 25);
    auto horizontal = QVPointToLineSnapModule::withLineThroughPoint({0, 400}, {1000, 400}, 10, 20, 25);
    return QVObjectCenterSnapper::withPointToLineSnapModule(
        QVCompoundPointToLineSnapModule::withSnapModules({vertical, horizontal}));
}

TEST(QVObjectCenterSnapper, OnlyActiveTranslationsAreSnappedAndTheModuleIsLeftAloneOtherwise) {
    auto snapper = centerSnapper();
    auto quad = quadAt(480, 380, 30, 30);  // centre (495, 395): within both snap distances
    // The rotation and the scaling are Active too, so the snapper has to go by the type of the
    // event as well as by its state.
    const std::vector<std::shared_ptr<QVObjectMovementEvent>> others = {
        QVObjectTranslationEvent::translationBeganEventWithLocation({0, 0}),
        QVObjectTranslationEvent::translationEndedEventWithLocation({0, 0}),
        QVObjectRotationEvent::rotationActiveEventWithAnchorPoint({495, 395}, 0.1),
        QVObjectScalingEvent::scalingActiveEventWithAnchorPoint({495, 395}, 1.1),
    };
    for (const auto& event : others) {
        EXPECT_EQ(snapper->snappedObjectForObject(quad, stepData(quad, event)), quad) << "the very object";
        // Checking inside the loop catches an event that primes a line even if a later event would
        // clear the value again.
        for (const auto& line : snapper->snapModule()->snapModules())
            EXPECT_TRUE(std::dynamic_pointer_cast<QVPointToLineSnapModule>(line)->snapModule()->previousValue().isNil())
                << "a step that is not an Active translation never primes the module";
    }
}

TEST(QVObjectCenterSnapper, DragsOntoTheCrossingOfTheCentreLines) {
    auto snapper = centerSnapper();
    auto delegate = std::make_shared<RecordingSnapperDelegate>();
    snapper->setDelegate(delegate);
    // The event carries no movement, so the snap has to come from the quad's own centre.
    auto active = [] { return QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {0, 0}); };

    // The first Active step only primes, even with the centre right on the crossing.
    auto onCrossing = quadAt(485, 385, 30, 30);
    auto primed = snapper->snappedObjectForObject(onCrossing, stepData(onCrossing, active()));
    EXPECT_NE(primed, onCrossing) << "an Active step answers a copy";
    EXPECT_EQ(std::dynamic_pointer_cast<MVQuad>(primed)->corners(), onCrossing->corners());
    EXPECT_TRUE(delegate->calls.empty());
    // Without the reset the next step would meet modules that are already primed and could snap at
    // once. Nothing has snapped yet, so no release is reported and the count of four below still
    // holds.
    snapper->resetState();

    auto far = quadAt(470, 370, 30, 30);  // centre (485, 385): 15 away from both lines
    snapper->snappedObjectForObject(far, stepData(far, active()));
    auto near = quadAt(479, 381, 30, 30);  // centre (494, 396)
    auto snapped = std::dynamic_pointer_cast<QVTransformableQuad>(snapper->snappedObjectForObject(near, stepData(near, active())));
    ASSERT_TRUE(snapped);
    // From (494, 396) the snap adds 6 to x and 4 to y, each line correcting one coordinate.
    EXPECT_EQ(snapped->snappableCenter(), (pf::Point{500, 400}));
    EXPECT_EQ(near->snappableCenter(), (pf::Point{494, 396})) << "the given object is never changed";
    const auto& lines = snapper->snapModule()->snapModules();
    // A wrong size has to stop the test here, because the following checks index the first four
    // calls.
    ASSERT_EQ(delegate->calls.size(), 4u) << "each line, then the compound, twice";
    EXPECT_EQ(delegate->calls[0].second, lines[0]);
    EXPECT_EQ(delegate->calls[1].second, std::static_pointer_cast<QVSnapModule>(snapper->snapModule()));
    EXPECT_EQ(delegate->calls[2].second, lines[1]);
    EXPECT_EQ(delegate->calls[3].second, std::static_pointer_cast<QVSnapModule>(snapper->snapModule()));

    snapper->resetState();
    ASSERT_EQ(delegate->calls.size(), 8u) << "a reset releases both lines and the compound twice";
    EXPECT_FALSE(delegate->calls.back().first);
    EXPECT_THROW(QVObjectCenterSnapper::withPointToLineSnapModule(nullptr), MVInvalidArgumentException);
}

TEST(QVObjectAngleSnapper, TurnsOntoAQuarterTurnAboutTheAnchor) {
    // Four angles from 0 put the targets a quarter turn apart. The limits are about 0.131, 0.196
    // and 0.131 radians, so 0.2 past a target lies beyond all three and 0.1 within all three.
    auto snapper =
        QVObjectAngleSnapper::withAngleSnapModule(QVAngleSnapModule::withNumberOfAngles(4, 0, kPi / 24, kPi / 16, kPi / 24));
    auto delegate = std::make_shared<RecordingSnapperDelegate>();
    snapper->setDelegate(delegate);
    const pf::Point anchor{120, 80};
    auto turned = [&](double angle) {
        auto quad = quadAt(100, 50, 40, 20);
        // Turning about the quad's own centre leaves that centre in place, 20 away from the
        // anchor.
        quad->rotateByAngle(-angle, {120, 60});  // snappableAngle becomes angle
        return quad;
    };
    auto rotation = [&] { return QVObjectRotationEvent::rotationActiveEventWithAnchorPoint(anchor, 0.05); };
    auto ended = QVObjectRotationEvent::rotationEndedEventWithLocation(anchor);

    auto q0 = turned(kPi / 2 + 0.2);
    EXPECT_EQ(snapper->snappedObjectForObject(q0, stepData(q0, ended)), q0);
    // This step only primes the module, so its result is dropped.
    snapper->snappedObjectForObject(q0, stepData(q0, rotation()));
    auto q1 = turned(kPi / 2 + 0.1);
    auto result = std::dynamic_pointer_cast<QVTransformableQuad>(snapper->snappedObjectForObject(q1, stepData(q1, rotation())));
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->snappableAngle(), kPi / 2, 1e-6);
    // Turned about the anchor, not about its own centre: the centre moves on the circle round the anchor.
    EXPECT_NEAR(pf::distance(result->snappableCenter(), anchor), pf::distance(q1->snappableCenter(), anchor), 1e-9);
    // A turn by 0.1 at radius 20 moves the centre by 2 * 20 * sin(0.05), about 2.0; a turn about
    // its own centre would not move it.
    EXPECT_GT(pf::distance(result->snappableCenter(), q1->snappableCenter()), 1.0);
    // A single module works here, so one snap gives one report, where the compound with its two
    // lines gave four.
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(delegate->calls[0].second, std::static_pointer_cast<QVSnapModule>(snapper->snapModule()));
    snapper->resetState();
    EXPECT_EQ(delegate->calls.size(), 2u);
    EXPECT_THROW(QVObjectAngleSnapper::withAngleSnapModule(nullptr), MVInvalidArgumentException);
}

}  // namespace object_snapper_tests
}  // namespace
