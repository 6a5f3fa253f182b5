/*
 * Steps spring snaps, free items and combined behaviours on a manual clock and compares the item's
 * centre and speed with values worked out by formula. The fixture supplies a reference view and an
 * animator bound to it; a test puts items in the view, hands behaviours to the animator, then
 * moves time frame by frame with run or in one jump with advance. State read before the clock
 * moves shows what a call did by itself. Two View subclasses override setCenter, through which the
 * animator's steps reach an item, to limit or interrupt a motion from inside a step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/animation/DynamicItemBehavior.h"
#include "platform/ui/animation/SnapBehavior.h"
#include "platform/ui/views/View.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::DynamicAnimator;
using pf::DynamicItemBehavior;
using pf::Point;
using pf::Rect;
using pf::SnapBehavior;
using pf::View;

// Counts the animator's changes between running and resting, so a test can tell one long run from
// a stop and a restart. It hears nothing until a test passes it to setDelegate.
class Pauses : public pf::DynamicAnimatorDelegate {
public:
    void dynamicAnimatorWillResume(DynamicAnimator&) override { ++resumes; }
    void dynamicAnimatorDidPause(DynamicAnimator&) override { ++pauses; }
    int resumes = 0, pauses = 0;
};

class DynamicsTest : public qvtest::UITest {
protected:
    // The reference view keeps the item alive as its subview, so a test may drop the returned
    // pointer. The bounds are 100 by 100, so a centre of {50, 100} puts the frame's origin at (0,
    // 50).
    std::shared_ptr<View> makeItem(Point center) {
        auto item = View::make(Rect::make(0, 0, 100, 100));
        item->setCenter(center);
        reference->addSubview(item);
        return item;
    }
    // Advances frame by frame, calling `sample` after each.
    template <class F>
    void run(double seconds, F&& sample) {
        // The slack of 1e-9 absorbs the rounding in the summed sixtieths. Without it, 30 steps
        // towards 0.5 could add up to slightly less than 0.5 and let a 31st frame through.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
            advance(1.0 / 60);
            sample();
        }
    }
    // Must stay declared before animator, whose initializer reads it; members are initialized in
    // the order of declaration. Both are destroyed before the base class's clock scope.
    std::shared_ptr<View> reference = View::make(Rect::make(0, 0, 400, 800));
    std::shared_ptr<DynamicAnimator> animator = DynamicAnimator::make(reference);
    std::shared_ptr<Pauses> delegate = std::make_shared<Pauses>();
};

TEST_F(DynamicsTest, ACriticallyDampedSnapFollowsTheClosedFormAndSettlesExactlyOnItsPoint) {
    animator->setDelegate(delegate);
    auto item = makeItem({50, 100});
    auto snap = SnapBehavior::make(item, {250, 400});
    snap->setDamping(1);
    animator->addBehavior(snap);
    EXPECT_TRUE(animator->isRunning());
    EXPECT_EQ(delegate->resumes, 1);

    // x(t) = target + (x0 − target)(1 + ωt)e^(−ωt) for a critically damped spring at rest at t = 0.
    const double w = SnapBehavior::Frequency;
    // t grows by the same sixtieth as the clock in run, so the formula is evaluated at the moment
    // the frame shows. It starts at 0 because no time has passed since the behaviour was added.
    double t = 0, maxY = 0;
    run(0.5, [&] {
        t += 1.0 / 60;
        const double factor = (1 + w * t) * std::exp(-w * t);
        // The factor is the share of the distance still to go: 1 at the start, and 2/e ≈ 0.736
        // when w·t is 1, which puts x at 250 − 147.2 = 102.8. Both axes use the same factor, so
        // the item travels in a straight line.
        EXPECT_NEAR(item->center().x, 250 - 200 * factor, 0.01) << t;
        EXPECT_NEAR(item->center().y, 400 - 300 * factor, 0.01) << t;
        maxY = std::max(maxY, item->center().y);
    });
    run(3, [&] { maxY = std::max(maxY, item->center().y); });
    EXPECT_LE(maxY, 400) << "no overshoot at a damping of 1";
    EXPECT_FALSE(animator->isRunning());
    // The formula only approaches the target, so exact equality shows that the animator puts the
    // item on the point when it comes to rest, instead of leaving it a fraction short.
    EXPECT_EQ(item->center(), (Point{250, 400})) << "at rest the item sits on its point";
    EXPECT_EQ(delegate->pauses, 1);
    const double elapsed = animator->elapsedTime();
    advance(1);
    EXPECT_EQ(animator->elapsedTime(), elapsed) << "a paused animator does not step";

    // A new point wakes it.
    snap->setSnapPoint({100, 100});
    // The resume is reported from within setSnapPoint, before the clock has moved.
    EXPECT_EQ(delegate->resumes, 2);
    // One jump of three seconds, not frames of a sixtieth: the motion has to settle on the same
    // exact point however coarsely the clock moves.
    advance(3);
    EXPECT_EQ(item->center(), (Point{100, 100}));
    EXPECT_EQ(delegate->pauses, 2);
}

// What waits for the screen to rest counts the animators that move their items: one that runs,
// one that rests and one that goes while it runs.
TEST_F(DynamicsTest, TheProcessCountsTheAnimatorsThatRun) {
    // The count is shared by the whole process, so the checks compare with this starting value and
    // not with zero.
    const int before = DynamicAnimator::runningCount();
    auto item = makeItem({50, 100});
    animator->addBehavior(SnapBehavior::make(item, {250, 400}));
    EXPECT_EQ(DynamicAnimator::runningCount(), before + 1);
    auto second = DynamicAnimator::make(reference);
    second->addBehavior(SnapBehavior::make(makeItem({0, 0}), {10, 10}));
    EXPECT_EQ(DynamicAnimator::runningCount(), before + 2);
    // The clock has not moved since the second snap was added, so this animator goes while its
    // item is still 10 points away on both axes. The count has to drop without any frame being
    // run.
    second.reset();
    EXPECT_EQ(DynamicAnimator::runningCount(), before + 1) << "an animator that goes stops counting";
    run(4, [] {});
    EXPECT_FALSE(animator->isRunning());
    EXPECT_EQ(DynamicAnimator::runningCount(), before) << "at rest";
}

TEST_F(DynamicsTest, LessDampingSwingsAboutThePointBeforeSettling) {
    auto item = makeItem({200, 100});
    auto snap = SnapBehavior::make(item, {200, 400});
    snap->setDamping(0.2);
    animator->addBehavior(snap);
    double maxY = 0;
    int crossings = 0;
    // The item starts at y = 100, on the side below 400. A crossing is counted when the side
    // changes between two frames; a y of exactly 400 counts as the far side.
    bool below = true;
    run(4, [&] {
        maxY = std::max(maxY, item->center().y);
        if (below != (item->center().y < 400)) {
            ++crossings;
            below = !below;
        }
    });
    // The overshoot of a damped oscillator: e^(−πζ/√(1−ζ²)) of the distance.
    EXPECT_NEAR(maxY - 400, 300 * std::exp(-M_PI * 0.2 / std::sqrt(1 - 0.04)), 6);
    // Three crossings mean the item went past the point, came back and went past it again, which a
    // single overshoot would not give.
    EXPECT_GE(crossings, 3);
    EXPECT_EQ(item->center(), (Point{200, 400}));
    EXPECT_FALSE(animator->isRunning());
}

TEST_F(DynamicsTest, ResistanceDecaysAFreeItemsVelocityExponentially) {
    auto item = makeItem({100, 100});
    auto behavior = DynamicItemBehavior::make({item});
    behavior->setResistance(2);
    animator->addBehavior(behavior);
    behavior->addLinearVelocity({120, -60}, *item);
    EXPECT_EQ(behavior->linearVelocityForItem(*item), (Point{120, -60}));
    advance(1);
    // Travel v0/r·(1 − e^(−rt)); speed v0·e^(−rt).
    const double f = 1 - std::exp(-2.0);
    // After one second f is 0.865, so x has moved 60 · 0.865 ≈ 51.9 points to 151.9, and y has
    // moved 25.9 the other way to 74.1.
    EXPECT_NEAR(item->center().x, 100 + 120 / 2.0 * f, 0.01);
    EXPECT_NEAR(item->center().y, 100 - 60 / 2.0 * f, 0.01);
    EXPECT_NEAR(behavior->linearVelocityForItem(*item).x, 120 * std::exp(-2.0), 1e-6);
    EXPECT_TRUE(animator->isRunning());
    advance(3);
    EXPECT_FALSE(animator->isRunning()) << "it rests once slower than the resting speed";
    EXPECT_EQ(behavior->linearVelocityForItem(*item), (Point{0, 0}));
    // The whole travel can't exceed v0/r = 120 / 2 = 60 points, hence 160. The tolerance covers
    // the last bit of the way, which is cut off when the item is put to rest.
    EXPECT_NEAR(item->center().x, 160, 0.3);

    EXPECT_THROW(behavior->setDensity(0), std::invalid_argument);
    EXPECT_THROW(behavior->setResistance(-1), std::invalid_argument);
}

// A heavy, damped pane: density and resistance on the item, a snap to its resting point, a flick
// that sets (not adds) the release velocity, and the target changed half-way.
TEST_F(DynamicsTest, AFlickedPaneSnapsToItsTargetWhateverItsDensityAndFollowsANewTarget) {
    auto light = makeItem({200, 600});
    auto heavy = makeItem({200, 600});
    // Only the size changes here; the two items still share a centre, which the frame-by-frame
    // comparison below depends on.
    heavy->setBounds(Rect::make(0, 0, 200, 300));
    std::vector<std::shared_ptr<DynamicItemBehavior>> itemBehaviors;
    std::vector<std::shared_ptr<SnapBehavior>> snaps;
    auto pane = std::make_shared<pf::DynamicBehavior>();
    for (auto& item : {light, heavy}) {
        auto b = DynamicItemBehavior::make({item});
        b->setDensity(item == heavy ? 100 : 1);
        b->setResistance(10);
        b->setAllowsRotation(false);
        auto snap = SnapBehavior::make(item, {200, 200});
        pane->addChildBehavior(b);
        pane->addChildBehavior(snap);
        itemBehaviors.push_back(b);
        snaps.push_back(snap);
    }
    // Mass is density times area over 10000: 100 · 200 · 300 / 10000 = 600 for the heavy item.
    EXPECT_DOUBLE_EQ(itemBehaviors[1]->massOfItem(*heavy), 100 * 200 * 300 / 10000.0);
    int actions = 0;
    pane->setAction([&] { ++actions; });
    animator->addBehavior(pane);
    for (std::size_t i = 0; i < 2; ++i) {
        auto& item = i == 0 ? light : heavy;
        itemBehaviors[i]->addLinearVelocity({0, 100}, *item);
        const Point current = itemBehaviors[i]->linearVelocityForItem(*item);
        // addLinearVelocity adds to what is there, so setting a velocity means adding the
        // difference. The item already moves at {0, 100}, so {0, −1000} is added to arrive at {0,
        // −900}.
        itemBehaviors[i]->addLinearVelocity(Point{0, -900} - current, *item);
        EXPECT_EQ(itemBehaviors[i]->linearVelocityForItem(*item), (Point{0, -900}));
    }
    run(0.2, [&] { EXPECT_DOUBLE_EQ(light->center().y, heavy->center().y) << "the snap pulls any mass alike"; });
    EXPECT_GT(actions, 0);
    // The springs are still under way after 0.2 seconds, so the new point has to take over a
    // moving item and not wake a resting one.
    for (auto& snap : snaps) snap->setSnapPoint({200, 700});
    advance(5);
    EXPECT_EQ(light->center(), (Point{200, 700}));
    EXPECT_EQ(heavy->center(), (Point{200, 700}));
    EXPECT_FALSE(animator->isRunning());

    animator->removeAllBehaviors();
    EXPECT_TRUE(animator->behaviors().empty());
    // The test still holds the pane, so this reads a live behaviour that has lost its link to the
    // animator.
    EXPECT_EQ(pane->dynamicAnimator(), nullptr);
}

// A pane behaviour sets the flick's velocity and then adds itself to the animator: the velocity
// carries over, whether the behaviour joins alone or as a child of another.
TEST_F(DynamicsTest, AVelocityGivenBeforeJoiningTheAnimatorIsKept) {
    for (const bool asChild : {false, true}) {
        SCOPED_TRACE(asChild ? "child" : "top level");
        auto item = makeItem({100, 100});
        auto motion = DynamicItemBehavior::make({item});
        motion->addLinearVelocity({300, 0}, *item);
        EXPECT_EQ(motion->linearVelocityForItem(*item), (Point{300, 0})) << "held until it joins";
        if (asChild) {
            auto pane = std::make_shared<pf::DynamicBehavior>();
            pane->addChildBehavior(motion);
            animator->addBehavior(pane);
        } else {
            animator->addBehavior(motion);
        }
        EXPECT_EQ(motion->linearVelocityForItem(*item), (Point{300, 0}));
        run(0.1, [] {});
        // No resistance is set, so 300 points per second over 0.1 seconds is 30 points, from 100
        // to 130.
        EXPECT_NEAR(item->center().x, 130, 1) << "it moves at the given speed";
        // Leaves the shared animator empty for the second pass, which makes its own item and
        // behaviour.
        animator->removeAllBehaviors();
    }
}

// A view that keeps its centre on a rail: the animator's steps go through its own setCenter.
class RailView : public View {
public:
    using View::View;
    // Limits x to 150 and passes y through. Since the limit sits in the setter, it holds for
    // direct calls as well as for the animator's steps.
    void setCenter(Point center) override { View::setCenter({std::min(center.x, 150.0), center.y}); }
};

TEST_F(DynamicsTest, AViewCanClampTheStepsOfThePhysics) {
    auto item = std::make_shared<RailView>(Rect::make(0, 0, 100, 100));
    reference->addSubview(item);
    item->setCenter({100, 100});
    auto motion = DynamicItemBehavior::make({item});
    animator->addBehavior(motion);
    motion->addLinearVelocity({600, 0}, *item);
    double furthest = 0;
    run(0.5, [&] { furthest = std::max(furthest, item->center().x); });
    // Unlimited, 600 points per second for half a second would carry the item from 100 to 400.
    // Exactly 150 shows that it reached the rail and was never seen beyond it.
    EXPECT_EQ(furthest, 150);
}

// Like a drawer's body: on reaching the point it is held at, it takes the animator's behaviours
// away, and may hand it a new one at once.
class RetargetingView : public View {
public:
    using View::View;
    // The base setter runs first, so the item is already in place when the behaviours are taken
    // away. The exact comparison with arrivedAt works because a snap ends precisely on its point.
    // std::exchange clears next before addBehavior is entered, so a nested call to setCenter can't
    // add the same behaviour twice.
    void setCenter(Point center) override {
        View::setCenter(center);
        auto animator = owner.lock();
        if (!animator || center != arrivedAt) return;
        ++arrivals;
        animator->removeAllBehaviors();
        if (next) animator->addBehavior(std::exchange(next, nullptr));
    }
    // Weak, so that the item does not keep the animator alive. Until it is set, lock gives null
    // and setCenter behaves like the plain one.
    std::weak_ptr<DynamicAnimator> owner;
    Point arrivedAt;
    std::shared_ptr<pf::DynamicBehavior> next;
    int arrivals = 0;
};

TEST_F(DynamicsTest, AnItemMayChangeTheBehavioursWhenItArrivesAndANewOneRuns) {
    animator->setDelegate(delegate);
    auto item = std::make_shared<RetargetingView>(Rect::make(0, 0, 100, 100));
    reference->addSubview(item);
    item->setCenter({100, 100});
    auto other = makeItem({300, 100});
    item->owner = animator;
    // Has to equal the snap point of the first behaviour exactly, or the arrival is never noticed.
    item->arrivedAt = {100, 400};
    auto first = std::make_shared<pf::DynamicBehavior>();
    first->addChildBehavior(SnapBehavior::make(item, {100, 400}));
    // A second item in the same group: when the first one arrives, this item's snap is removed
    // too.
    first->addChildBehavior(SnapBehavior::make(other, {300, 700}));
    animator->addBehavior(first);
    // Back up, handed over from inside the arrival.
    item->next = SnapBehavior::make(item, {100, 150});

    run(4, [] {});
    EXPECT_EQ(item->arrivals, 1);
    EXPECT_EQ(item->center(), (Point{100, 150})) << "the behaviour added on arrival ran to its end";
    EXPECT_FALSE(animator->isRunning());
    // The group was removed on arrival, so the one behaviour left is the snap that was handed
    // over. It stays attached after coming to rest.
    ASSERT_EQ(animator->behaviors().size(), 1u);
    EXPECT_EQ(animator->velocityOf(*item), (Point{0, 0}));
}

}  // namespace
