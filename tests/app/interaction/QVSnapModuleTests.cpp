/*
 * Feeds snap modules sequences of values and checks the answers and the reports that reach a
 * delegate. A module takes its first value as a starting point; a short enough step into the snap
 * zone then holds the answer on the target until the accumulated motion reaches the release limit.
 * This state carries over between calls, so their order matters, and resetState returns a module
 * to the start. Compounds combine several modules and relay their reports, while the angle module
 * applies the same cycle to targets spread evenly around a circle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/interaction/snapping/QVAngleSnapModule.h"
#include "app/interaction/snapping/QVBaseSnapModule.h"
#include "app/interaction/snapping/QVCompoundPointSnapModule.h"
#include "app/interaction/snapping/QVCompoundPointToLineSnapModule.h"
#include "app/interaction/snapping/QVCompoundScalarSnapModule.h"
#include "app/interaction/snapping/QVPointSnapModule.h"
#include "app/interaction/snapping/QVPointToLineSnapModule.h"
#include "app/interaction/snapping/QVScalarSnapModule.h"

namespace {
namespace snap_module_tests {

constexpr double kPi = std::numbers::pi;

// Every call a module makes to its delegate, in order.
struct SnapCall {
    bool snapped;
    std::shared_ptr<QVSnapModule> module;
    pf::Value value;
    std::size_t snappedCountOfCompound;  // of the compound under watch at the time of the call
};

// Stores the calls unjudged, so that a test can check their order as well as their content. The
// count of snapped members is read during the call, because it may differ by the time the test
// looks; without a watched compound it is 0.
class RecordingSnapDelegate : public QVSnapModuleDelegate {
public:
    std::vector<SnapCall> calls;
    std::shared_ptr<QVCompoundSnapModule> watched;
    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& m,
                                                   const pf::Value& v) override {
        calls.push_back({true, m, v, watched ? watched->numberOfSnappedModules() : 0});
    }
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& m,
                                                      const pf::Value& v) override {
        calls.push_back({false, m, v, watched ? watched->numberOfSnappedModules() : 0});
    }
};

pf::Value pt(double x, double y) {
    return QVSnapValueWithPoint({x, y});
}

pf::Point asPoint(const pf::Value& v) {
    return QVSnapPointFromValue(v);
}

// Brings a concrete module to the pointer type the delegate records, so the two can be compared.
// An object that is no snap module gives null.
std::shared_ptr<QVSnapModule> asModule(const std::shared_ptr<pf::Object>& o) {
    return std::dynamic_pointer_cast<QVSnapModule>(o);
}

// The point module with centre (0, 0), snap radius 10, release radius 20 and maximum step 5,
// walked step by step: input, expected answer, expected report (0 none, +1 snapped, -1 released).
TEST(QVPointSnapModule, FollowsTheStateMachineStepByStep) {
    struct Step {
        pf::Point in, out;
        int report;
        const char* what;
    };
    // While the module holds, it adds up the input minus the last answer, not minus the last
    // input: (5, 0) and (5, 5) against the held (0, 0) make (10, 5). The length of that sum
    // decides the release, not the position of the input, so (6, 0) releases although it lies well
    // inside the snap zone. This suits a caller that adds each motion to the last answer.
    const std::vector<Step> steps = {
        {{12, 0}, {12, 0}, 0, "the first value only primes"},
        {{9, 0}, {0, 0}, +1, "a step of 3 into the zone snaps to the centre"},
        {{5, 0}, {0, 0}, 0, "held: accumulated 5"},
        {{5, 5}, {0, 0}, 0, "held: accumulated (10, 5)"},
        {{0, 8}, {0, 0}, 0, "held: accumulated (10, 13), |.| = 16.4"},
        {{6, 0}, {0, 0}, -1, "accumulated (16, 13), |.| = 20.6 > 20: released, still the centre"},
        {{3, 1}, {3, 1}, 0, "free again: the value moves on from the centre"},
        {{2, 0}, {2, 0}, 0, "inside the snap zone without having left it: no snap"},
        {{30, 0}, {30, 0}, 0, "left the zone"},
        {{5, 0}, {5, 0}, 0, "a step of 25 into the zone is declined"},
        {{4, 0}, {4, 0}, 0, "still declined while it stays inside"},
        {{11, 0}, {11, 0}, 0, "left"},
        {{10, 0}, {0, 0}, +1, "exactly on the snap radius is inside"},
    };
    auto module = QVPointSnapModule::withSnapZoneCenter({0, 0}, 10, 20, 5);
    auto delegate = std::make_shared<RecordingSnapDelegate>();
    module->setDelegate(delegate);
    for (const auto& step : steps) {
        const std::size_t before = delegate->calls.size();
        const pf::Point out = asPoint(module->valueForValue(QVSnapValueWithPoint(step.in)));
        EXPECT_EQ(out, step.out) << step.what;
        if (step.report == 0) {
            EXPECT_EQ(delegate->calls.size(), before) << step.what;
        } else {
            ASSERT_EQ(delegate->calls.size(), before + 1) << step.what;
            EXPECT_EQ(delegate->calls.back().snapped, step.report > 0) << step.what;
            EXPECT_EQ(delegate->calls.back().module, asModule(module)) << "the point module names itself";
            EXPECT_EQ(asPoint(delegate->calls.back().value), (pf::Point{0, 0}));
        }
    }
    // The last step left the module snapped, so this release follows the three reports made so
    // far.
    module->resetState();
    ASSERT_EQ(delegate->calls.size(), 4u);
    EXPECT_FALSE(delegate->calls.back().snapped) << "a reset of a snapped module reports the release";
    module->resetState();
    EXPECT_EQ(delegate->calls.size(), 4u) << "a reset of a free module reports nothing";
    EXPECT_EQ(asPoint(module->valueForValue(pt(1, 0))), (pf::Point{1, 0})) << "primes again, even on target";
    EXPECT_EQ(delegate->calls.size(), 4u);
}

// A release radius that a held value can pass while still in the snap zone leads to Blocked.
TEST(QVPointSnapModule, BlockedUntilTheValueLeavesTheSnapZone) {
    // The release radius of 4 is smaller than the snap radius of 10. The maximum step of 100 is
    // far above the steps taken here, so it plays no part in the refusal to snap.
    auto module = QVPointSnapModule::withSnapZoneCenter({0, 0}, 10, 4, 100);
    auto delegate = std::make_shared<RecordingSnapDelegate>();
    module->setDelegate(delegate);
    module->valueForValue(pt(12, 0));
    EXPECT_EQ(asPoint(module->valueForValue(pt(8, 0))), (pf::Point{0, 0}));
    // Accumulated 5 > 4: released but still inside the snap zone, so snapping stays barred.
    EXPECT_EQ(asPoint(module->valueForValue(pt(5, 0))), (pf::Point{0, 0}));
    EXPECT_FALSE(module->snapModule()->snapActive());
    EXPECT_FALSE(module->snapModule()->snapAllowed());
    EXPECT_EQ(asPoint(module->valueForValue(pt(2, 0))), (pf::Point{2, 0}));
    EXPECT_EQ(asPoint(module->valueForValue(pt(11, 0))), (pf::Point{11, 0}));
    EXPECT_TRUE(module->snapModule()->snapAllowed()) << "left the snap zone into the release zone";
    EXPECT_EQ(asPoint(module->valueForValue(pt(9, 0))), (pf::Point{0, 0}));
    EXPECT_EQ(delegate->calls.size(), 3u);
}

// The scalar module with centre 0, snap radius 5, release radius 10 and maximum step 3.
TEST(QVScalarSnapModule, SnapsHoldsAndReleasesWithoutJumping) {
    auto module = QVScalarSnapModule::withSnapZoneCenter(0, 5, 10, 3);
    auto delegate = std::make_shared<RecordingSnapDelegate>();
    module->setDelegate(delegate);
    // The step from 6 to 4 is within the limit of 3 and snaps. The held inputs then accumulate 1,
    // 6 and 11 against the answer 0. The 11 passes the release radius of 10, but the releasing
    // call still answers 0, so the last input moves on from the target to 5 instead of leaping by
    // the whole sum.
    const std::vector<double> in = {20, 14, 8, 6, 4, 1, 5, 5, 5};
    const std::vector<double> out = {20, 14, 8, 6, 0, 0, 0, 0, 5};
    const std::vector<int> report = {0, 0, 0, 0, +1, 0, 0, -1, 0};
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::size_t before = delegate->calls.size();
        EXPECT_DOUBLE_EQ(module->valueForValue(pf::Value(in[i])).doubleValue(), out[i]) << "step " << i;
        // The comparison adds 1 for a step with a report and 0 otherwise, so a surplus report
        // fails just as a missing one does.
        EXPECT_EQ(delegate->calls.size(), before + (report[i] != 0)) << "step " << i;
        if (report[i] != 0) {
            EXPECT_EQ(delegate->calls.back().snapped, report[i] > 0) << "step " << i;
            EXPECT_EQ(delegate->calls.back().value.doubleValue(), 0.0);
            EXPECT_EQ(delegate->calls.back().module, asModule(module));
        }
    }
}

TEST(QVScalarSnapModule, ZoneBoundariesAndStepLimits) {
    auto module = QVScalarSnapModule::withSnapZoneCenter(100, 5, 10, 3);
    EXPECT_TRUE(module->snapZoneContainsValue(pf::Value(105.0)));
    EXPECT_TRUE(module->snapZoneContainsValue(pf::Value(95.0)));
    // The snap radius belongs to its zone, the release radius does not: 105 is inside the snap
    // zone, while 110 is not yet in the release zone and the next double above it is.
    EXPECT_FALSE(module->releaseZoneContainsValue(pf::Value(110.0))) << "strictly beyond the release radius";
    EXPECT_TRUE(module->releaseZoneContainsValue(pf::Value(std::nextafter(110.0, 200.0))));

    struct Case {
        double maximumStep, from, to;
        bool snaps;
    };
    // From 108 to 105 is a step of exactly 3 and snaps; starting one double higher makes it too
    // long. The scalar module accepts a maximum step of 0, with which neither of the last two rows
    // snaps.
    for (const Case& c : {Case{3, 108, 105, true}, Case{3, std::nextafter(108.0, 200.0), 105, false},
                          Case{0, 105.5, 105, false}, Case{0, 106, 105, false}}) {
        auto m = QVScalarSnapModule::withSnapZoneCenter(100, 5, 10, c.maximumStep);
        m->valueForValue(pf::Value(c.from));
        const double answer = m->valueForValue(pf::Value(c.to)).doubleValue();
        EXPECT_EQ(answer == 100.0, c.snaps) << c.from << " -> " << c.to << " with step " << c.maximumStep;
        // A declined entry does not snap on later small steps inside the zone.
        if (!c.snaps) {
            EXPECT_EQ(m->valueForValue(pf::Value(c.to - 1)).doubleValue(), c.to - 1);
        }
    }
}

TEST(QVPointToLineSnapModule, LineAndSegmentSnapAndSlide) {
    // A horizontal segment from (0, 0) to (10, 0); the point comes down at x = 15, beyond its end.
    auto edge = QVPointToLineSnapModule::withEdgeFromPoint({0, 0}, {10, 0}, 2, 4, 3);
    auto line = QVPointToLineSnapModule::withLineThroughPoint({0, 0}, {10, 0}, 2, 4, 3);
    EXPECT_TRUE(edge->useEdge());
    EXPECT_FALSE(line->useEdge());
    // Both modules get the same inputs. (15, 1) is 1 away from the endless line and snaps to (15,
    // 0), but the nearest point of the segment is its end (10, 0), about 5.1 away and beyond the
    // snap distance of 2.
    for (auto m : {edge, line}) {
        m->valueForValue(pt(15, 3));
        const pf::Point expected = m->useEdge() ? pf::Point{15, 1} : pf::Point{15, 0};
        EXPECT_EQ(asPoint(m->valueForValue(pt(15, 1))), expected)
            << "the segment is 5 away; the line is 1 away";
    }
    auto edgeNear = QVPointToLineSnapModule::withEdgeFromPoint({0, 0}, {10, 0}, 2, 4, 3);
    // (11, 2.5) is about 2.7 from the end point and stays outside; (11, 1) is about 1.4 from it,
    // after a step of 1.5.
    edgeNear->valueForValue(pt(11, 2.5));
    EXPECT_EQ(asPoint(edgeNear->valueForValue(pt(11, 1))), (pf::Point{10, 0})) << "snaps to the end point";

    // Snapped onto the line, the point slides along it; only the motion across accumulates.
    auto delegate = std::make_shared<RecordingSnapDelegate>();
    // The loop above left this module snapped. Resetting it before the delegate is attached keeps
    // that release out of the record; the other order would add a call and break the count below.
    line->resetState();
    line->setDelegate(delegate);
    line->valueForValue(pt(3, 3));
    EXPECT_EQ(asPoint(line->valueForValue(pt(3, 1))), (pf::Point{3, 0}));
    // Moving 5 along the line exceeds the maximum step of 3 without ending the hold, because that
    // limit governs entering the zone.
    EXPECT_EQ(asPoint(line->valueForValue(pt(8, 1))), (pf::Point{8, 0})) << "accumulated across: 1";
    EXPECT_EQ(asPoint(line->valueForValue(pt(20, 2))), (pf::Point{20, 0})) << "accumulated across: 3";
    EXPECT_EQ(delegate->calls.size(), 1u);
    // Across the line the held inputs add 1, 2 and 1. Reaching the distance of 4 already releases
    // here, whereas the scalar module has to go beyond its release radius.
    EXPECT_EQ(asPoint(line->valueForValue(pt(21, 1))), (pf::Point{21, 0}))
        << "accumulated exactly 4 = the release distance: released, answering the target";
    ASSERT_EQ(delegate->calls.size(), 2u);
    EXPECT_FALSE(delegate->calls.back().snapped);
    EXPECT_TRUE(line->releaseZoneContainsValue(pt(0, 4))) << "the boundary belongs to the release zone";
    EXPECT_TRUE(line->snapZoneContainsValue(pt(-50, -2)));
}

TEST(QVSnapModules, ParameterChecks) {
    const double nan = std::nan("");
    // A centre is refused when both coordinates are NaN but accepted when one is. The point module
    // also refuses 0 for either radius and for the maximum step.
    EXPECT_THROW(QVPointSnapModule::withSnapZoneCenter({nan, nan}, 1, 1, 1), MVInvalidArgumentException);
    EXPECT_NO_THROW(QVPointSnapModule::withSnapZoneCenter({nan, 0}, 1, 1, 1)) << "one NaN coordinate passes";
    EXPECT_THROW(QVPointSnapModule::withSnapZoneCenter({0, 0}, 0, 1, 1), MVInvalidArgumentException);
    EXPECT_THROW(QVPointSnapModule::withSnapZoneCenter({0, 0}, 1, 0, 1), MVInvalidArgumentException);
    EXPECT_THROW(QVPointSnapModule::withSnapZoneCenter({0, 0}, 1, 1, 0), MVInvalidArgumentException);
    EXPECT_THROW(QVScalarSnapModule::withSnapZoneCenter(0, -1, 1, 1), MVInvalidArgumentException);
    EXPECT_THROW(QVScalarSnapModule::withSnapZoneCenter(0, 1, 0, 1), MVInvalidArgumentException);
    // The points are 1e-9 apart and count as the same point, which gives the line no direction.
    EXPECT_THROW(QVPointToLineSnapModule::withLineThroughPoint({1, 1}, {1, 1 + 1e-9}, 1, 1, 1),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVPointToLineSnapModule::withEdgeFromPoint({0, 0}, {1, 0}, 0, 1, 1), MVInvalidArgumentException);
    EXPECT_THROW(QVPointToLineSnapModule::withEdgeFromPoint({0, 0}, {1, 0}, 1, 0, 1), MVInvalidArgumentException);
    EXPECT_THROW(QVBaseSnapModule::withSnapInfoProvider(nullptr), MVInvalidArgumentException);
    auto scalar = QVScalarSnapModule::withSnapZoneCenter(0, 1, 2, 1);
    // A default-constructed value is refused even as the first input, and a point is refused after
    // a number was accepted, so the kind is checked on later calls too.
    EXPECT_THROW(scalar->valueForValue(pf::Value()), MVInvalidArgumentException);
    scalar->valueForValue(pf::Value(3.0));
    EXPECT_THROW(scalar->valueForValue(pt(1, 1)), MVInvalidArgumentException) << "a point is no number";
}

TEST(QVCompoundSnapModule, RelaysEachMemberCallTwiceInOrder) {
    auto a = QVScalarSnapModule::withSnapZoneCenter(0, 1, 2, 1);
    auto b = QVScalarSnapModule::withSnapZoneCenter(10, 1, 2, 1);
    auto compound = QVCompoundScalarSnapModule::withSnapModules({a, b});
    EXPECT_EQ(compound->numberOfModules(), 2u);
    // A compound makes itself the delegate and the ancestor of its members, so an observer is
    // attached to the compound to hear them.
    EXPECT_EQ(a->delegate(), std::dynamic_pointer_cast<QVSnapModuleDelegate>(compound));
    EXPECT_EQ(b->ancestor(), asModule(compound));
    auto delegate = std::make_shared<RecordingSnapDelegate>();
    delegate->watched = compound;
    compound->setDelegate(delegate);

    // 11.5 is 1.5 from the target 10 and just primes. 10.6 is 0.6 away after a step of 0.9, so b
    // snaps while a, around 0, stays out of reach.
    compound->valueForValue(pf::Value(11.5));
    EXPECT_EQ(compound->valueForValue(pf::Value(10.6)).doubleValue(), 10.0);
    ASSERT_EQ(delegate->calls.size(), 2u);
    EXPECT_EQ(delegate->calls[0].module, asModule(b)) << "first the member";
    // The count changes between the two reports: a delegate that asks the compound during the
    // member's report still sees the state before the snap.
    EXPECT_EQ(delegate->calls[0].snappedCountOfCompound, 0u);
    EXPECT_EQ(delegate->calls[1].module, asModule(compound)) << "then the compound";
    EXPECT_EQ(delegate->calls[1].snappedCountOfCompound, 1u) << "already counted at the compound's call";
    EXPECT_EQ(delegate->calls[1].value.doubleValue(), 10.0);
    EXPECT_EQ(compound->currentlySnappedModules().front(), asModule(b));

    compound->resetState();
    ASSERT_EQ(delegate->calls.size(), 4u);
    EXPECT_FALSE(delegate->calls[2].snapped);
    EXPECT_EQ(delegate->calls[2].module, asModule(b));
    EXPECT_EQ(delegate->calls[3].module, asModule(compound));
    EXPECT_EQ(delegate->calls[3].snappedCountOfCompound, 0u);
}

TEST(QVCompoundSnapModule, OverlapTestsAndMemberChecks) {
    struct Case {
        double distance;
        bool accepted;
    };
    // Radii 10 and 15 each: reach 15 + 15 = 30.
    for (const Case& c : {Case{25, false}, Case{29.999, false}, Case{30, true}, Case{45, true}}) {
        auto p0 = QVPointSnapModule::withSnapZoneCenter({0, 0}, 10, 15, 1);
        // The factors 0.6 and 0.8 set the centre at the wanted distance on a slant: 30 gives (18,
        // 24).
        auto p1 = QVPointSnapModule::withSnapZoneCenter({c.distance * 0.6, c.distance * 0.8}, 10, 15, 1);
        // The reach takes the larger radius of each module, whether it is for snapping or release.
        // Here s0 snaps at 15 and s1 releases at 15; adding like radii would give 15 + 10 = 25 and
        // accept the first row. Zones that just touch, at 30, are accepted.
        auto s0 = QVScalarSnapModule::withSnapZoneCenter(0, 15, 10, 1);
        auto s1 = QVScalarSnapModule::withSnapZoneCenter(-c.distance, 10, 15, 1);
        if (c.accepted) {
            EXPECT_NO_THROW(QVCompoundPointSnapModule::withSnapModules({p0, p1})) << c.distance;
            EXPECT_NO_THROW(QVCompoundScalarSnapModule::withSnapModules({s0, s1})) << c.distance;
        } else {
            EXPECT_THROW(QVCompoundPointSnapModule::withSnapModules({p0, p1}), MVInvalidArgumentException);
            EXPECT_THROW(QVCompoundScalarSnapModule::withSnapModules({s0, s1}), MVInvalidArgumentException);
        }
    }
    auto third = QVScalarSnapModule::withSnapZoneCenter(100, 1, 1, 1);
    auto overlapping = QVScalarSnapModule::withSnapZoneCenter(0, 1, 1, 1);
    auto far = QVScalarSnapModule::withSnapZoneCenter(50, 1, 1, 1);
    // The clash is between the centres 1 and 0, which are 1 apart with a reach of 1 + 1 = 2. The
    // check is static and needs no compound.
    EXPECT_TRUE(QVCompoundScalarSnapModule::containsSnapModulesWithOverlappingZones(
        {third, far, QVScalarSnapModule::withSnapZoneCenter(1, 1, 1, 1), overlapping}))
        << "any pair counts, not only neighbours";
    // An empty compound is refused, and so are members of another kind: a point module in a scalar
    // compound, or a scalar module in a line compound.
    EXPECT_THROW(QVCompoundScalarSnapModule::withSnapModules({}), MVInvalidArgumentException);
    EXPECT_THROW(QVCompoundScalarSnapModule::withSnapModules({QVPointSnapModule::withSnapZoneCenter({0, 0}, 1, 1, 1)}),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVCompoundPointToLineSnapModule::withSnapModules({third}), MVInvalidArgumentException);
}

TEST(QVCompoundPointToLineSnapModule, CrossingLinesSnapToTheCrossing) {
    // Unlike the point and scalar compounds, this one accepts members whose zones overlap, as
    // those of crossing lines do around the crossing.
    auto vertical = QVPointToLineSnapModule::withLineThroughPoint({50, 0}, {50, 100}, 3, 6, 4);
    auto horizontal = QVPointToLineSnapModule::withLineThroughPoint({0, 40}, {100, 40}, 3, 6, 4);
    auto compound = QVCompoundPointToLineSnapModule::withSnapModules({vertical, horizontal});
    const auto lines = compound->pointsOnLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, (pf::Point{50, 0}));
    EXPECT_EQ(lines[1].second, (pf::Point{100, 40}));
    auto delegate = std::make_shared<RecordingSnapDelegate>();
    delegate->watched = compound;
    compound->setDelegate(delegate);

    // This point is 3.5 from both lines, outside the snap distance of 3. The next one is 2 from
    // both after a step of about 2.1, within the limit of 4, so the vertical line fixes x at 50
    // and the horizontal one y at 40.
    compound->valueForValue(pt(53.5, 43.5));
    EXPECT_EQ(asPoint(compound->valueForValue(pt(52, 42))), (pf::Point{50, 40}));
    EXPECT_EQ(compound->numberOfSnappedModules(), 2u);
    ASSERT_EQ(delegate->calls.size(), 4u);
    EXPECT_EQ(delegate->calls[0].module, asModule(vertical));
    EXPECT_EQ(delegate->calls[1].module, asModule(compound));
    EXPECT_EQ(delegate->calls[2].module, asModule(horizontal));
    EXPECT_EQ(delegate->calls[3].module, asModule(compound));
    EXPECT_EQ(delegate->calls[3].snappedCountOfCompound, 2u);
    // Both lines hold: the point stays on the crossing while the finger moves a little.
    EXPECT_EQ(asPoint(compound->valueForValue(pt(51, 41))), (pf::Point{50, 40}));
}

TEST(QVAngleSnapModule, SnapsAroundTheSeamAndAnswersUnsnappedAnglesExactly) {
    struct Case {
        double prime, value, expected;
        const char* what;
    };
    // The four targets are 0, π/2, π and 3π/2, with a snap radius of π/24, about 0.131. In the
    // second row 6.1 is 0.183 short of 2π and stays free, while 6.2 is 0.083 short and snaps; the
    // answer has to be 0, not 2π.
    const std::vector<Case> cases = {
        {0.2, 0.1, 0.0, "snaps to 0 from above"},
        {6.1, 6.2, 0.0, "just below 2π snaps to 0"},
        {6.0, 6.2, 6.2, "a step of 0.2 is longer than π/24"},
        {1.4, 1.5, kPi / 2, "a quarter turn"},
        {1.0, 1.1, 1.1, "far from every target: exactly the input"},
        {0.7, 0.7000001, 0.7000001, "unsnapped answers are the input, free of rounding"},
    };
    for (const auto& c : cases) {
        auto module = QVAngleSnapModule::withNumberOfAngles(4, 0, kPi / 24, kPi / 16, kPi / 24);
        EXPECT_EQ(module->valueForValue(pf::Value(c.prime)).doubleValue(), c.prime) << c.what;
        const double answer = module->valueForValue(pf::Value(c.value)).doubleValue();
        // A free answer has to equal the input exactly, while a snapped one may carry the rounding
        // of a computed target. Comparing doubles to pick the branch works because free rows
        // repeat the same literal in both fields.
        if (c.expected == c.value)
            EXPECT_EQ(answer, c.value) << c.what;
        else
            EXPECT_NEAR(answer, c.expected, 1e-12) << c.what;
    }
    // A start angle moves the targets: with s = π/4 the targets are 7π/4, π/4, 3π/4, 5π/4.
    auto shifted = QVAngleSnapModule::withNumberOfAngles(4, kPi / 4, kPi / 24, kPi / 16, kPi / 24);
    shifted->valueForValue(pf::Value(kPi / 4 + 0.2));
    EXPECT_NEAR(shifted->valueForValue(pf::Value(kPi / 4 + 0.1)).doubleValue(), kPi / 4, 1e-12);
}

TEST(QVAngleSnapModule, DelegateHearsTheAngleModuleOncePerTarget) {
    auto module = QVAngleSnapModule::withNumberOfAngles(4, 0, kPi / 24, kPi / 16, kPi / 24);
    auto delegate = std::make_shared<RecordingSnapDelegate>();
    module->setDelegate(delegate);
    module->valueForValue(pf::Value(kPi / 2 + 0.2));
    module->valueForValue(pf::Value(kPi / 2 + 0.1));
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_TRUE(delegate->calls[0].snapped);
    EXPECT_EQ(delegate->calls[0].module, asModule(module));
    EXPECT_NEAR(delegate->calls[0].value.doubleValue(), kPi / 2, 1e-12);
    // Turning on by 0.1 per step: released once the accumulated turn passes π/16 from the target.
    module->valueForValue(pf::Value(kPi / 2 + 0.1));
    EXPECT_EQ(delegate->calls.size(), 1u);
    // The input repeats, but its lead of 0.1 over the held answer π/2 adds up again: the sum is
    // now 0.2, past the release distance of π/16, about 0.196.
    module->valueForValue(pf::Value(kPi / 2 + 0.1));
    ASSERT_EQ(delegate->calls.size(), 2u);
    EXPECT_FALSE(delegate->calls[1].snapped);
    EXPECT_EQ(delegate->calls[1].module, asModule(module));
    EXPECT_NEAR(delegate->calls[1].value.doubleValue(), kPi / 2, 1e-12);
}

TEST(QVAngleSnapModule, ParameterChecks) {
    EXPECT_THROW(QVAngleSnapModule::withNumberOfAngles(0, 0, 0.1, 0.1, 0.1), MVInvalidArgumentException);
    EXPECT_THROW(QVAngleSnapModule::withNumberOfAngles(4, 2 * kPi, 0.1, 0.1, 0.1), MVInvalidArgumentException);
    EXPECT_THROW(QVAngleSnapModule::withNumberOfAngles(4, std::nan(""), 0.1, 0.1, 0.1), MVInvalidArgumentException);
    // Sixteen targets lie π/8 apart, exactly twice π/16. Release zones that just touch are refused
    // here, although the point and scalar compounds accept contact. Fifteen targets lie about
    // 0.419 apart against 0.393 and pass.
    EXPECT_THROW(QVAngleSnapModule::withNumberOfAngles(16, 0, kPi / 24, kPi / 16, kPi / 24),
                 MVInvalidArgumentException)
        << "twice the release distance equals the step";
    EXPECT_NO_THROW(QVAngleSnapModule::withNumberOfAngles(15, 0, kPi / 24, kPi / 16, kPi / 24));
    auto module = QVAngleSnapModule::withNumberOfAngles(4, 0, kPi / 24, kPi / 16, kPi / 24);
    // Inputs run from 0 up to but not including 2π; values outside that range are refused, not
    // wrapped around.
    EXPECT_THROW(module->valueForValue(pf::Value(2 * kPi)), MVInvalidArgumentException);
    EXPECT_THROW(module->valueForValue(pf::Value(-0.1)), MVInvalidArgumentException);
    EXPECT_THROW(module->valueForValue(pt(0, 0)), MVInvalidArgumentException);
    EXPECT_THROW(module->externallyUsedValue(pf::Value("0")), MVInvalidArgumentException);
    // The input is the double just below π/4, half the spacing of four targets. The result has to
    // be strictly less than 2π, since valueForValue refuses 2π itself.
    EXPECT_LT(module->externallyUsedValue(pf::Value(std::nextafter(kPi / 4, 0.0))).doubleValue(), 2 * kPi)
        << "the outward value stays below 2π";
}

}  // namespace snap_module_tests
}  // namespace
