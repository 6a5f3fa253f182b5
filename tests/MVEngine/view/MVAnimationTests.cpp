/*
 * Drives block animations frame by frame on a clock the tests advance by hand, and checks when
 * each block is called, with what times, and when the shared manager goes idle. A block stays
 * scheduled while it returns true; returning false, stopping the animation or resetting the
 * manager ends the calls. Starting or stopping takes effect at a following frame, so the tests
 * advance once more before they look at the result.
 */
#include "MVEngine/view/MVAnimation.h"

#include <vector>

#include "MVEngine/view/MVAnimationManager.h"
#include "platform/foundation/DisplayLink.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// Animations on the test's clock: the shared manager is made anew once the clock is in place.
class MVAnimationTest : public qvtest::UITest {
protected:
    void SetUp() override { MVAnimation::reset(); }
    void TearDown() override {
        // Blocks capture the test's locals by reference, so animations still running are dropped
        // here, before the base teardown, and cannot be called once those locals are gone.
        MVAnimation::reset();
        qvtest::UITest::TearDown();
    }
};

TEST_F(MVAnimationTest, BlocksGetTheirFrameIntervalAndTotalTimeFromZeroOn) {
    std::vector<std::pair<double, double>> calls;
    auto animation = MVAnimation::animationWithBlock([&](double interval, double total) {
        calls.emplace_back(interval, total);
        // True for the first two calls and false for the third, so the totals are 0, 1/60 and
        // 2/60, and the last two of the five frames make no call.
        return calls.size() < 3;
    });
    EXPECT_TRUE(animation->isAnimating());
    EXPECT_TRUE(MVAnimation::isAnyAnimationRunning());
    EXPECT_EQ(animation->lastFrameTime(), 0);
    for (int frame = 0; frame < 5; ++frame) advance(kFrame);
    ASSERT_EQ(calls.size(), 3u) << "not called again after it returned false";
    EXPECT_EQ(calls[0], std::make_pair(0.0, 0.0));
    EXPECT_NEAR(calls[1].first, kFrame, 1e-9);
    EXPECT_NEAR(calls[1].second, kFrame, 1e-9);
    EXPECT_NEAR(calls[2].first, kFrame, 1e-9);
    EXPECT_NEAR(calls[2].second, 2 * kFrame, 1e-9);
    EXPECT_FALSE(animation->isAnimating());
    EXPECT_FALSE(animation->block()) << "the block is released";
    EXPECT_FALSE(MVAnimation::isAnyAnimationRunning()) << "the last animation paused the link";
    EXPECT_TRUE(MVAnimationManager::sharedInstance()->animations().empty());
}

TEST_F(MVAnimationTest, AStoppedAnimationIsDroppedAtTheNextFrameWithoutACall) {
    int calls = 0;
    // The count is above zero from the first call on, so this block never ends by itself; only
    // stopAnimation can end it.
    auto animation = MVAnimation::animationWithBlock([&](double, double) { return ++calls > 0; });
    advance(kFrame);
    ASSERT_EQ(calls, 1);
    animation->stopAnimation();
    EXPECT_TRUE(MVAnimation::isAnyAnimationRunning()) << "until the next frame";
    advance(kFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(MVAnimation::isAnyAnimationRunning());
}

TEST_F(MVAnimationTest, AnimationsRunInTheOrderTheyStartedOnceEachAndNewOnesJoinNextFrame) {
    std::vector<std::string> order;
    std::shared_ptr<MVAnimation> late;
    auto first = MVAnimation::animationWithBlock([&](double, double) {
        order.push_back("first");
        // Starts the third animation from inside a running frame, and only once, as the pointer is
        // set from then on. It first runs in frame two, after the two that started before it.
        if (!late)
            late = MVAnimation::animationWithBlock([&](double, double) {
                order.push_back("late");
                return true;
            });
        return true;
    });
    auto second = MVAnimation::animationWithBlock([&](double, double) {
        order.push_back("second");
        return true;
    });
    // Already added when it was created; a second entry would put "first" into the order twice per
    // frame.
    MVAnimationManager::sharedInstance()->addAnimation(first);
    EXPECT_EQ(MVAnimationManager::sharedInstance()->animations().size(), 2u) << "one entry per animation";
    advance(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    advance(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "second", "late"}));
    // Stopping leaves the entries in place, so one more frame has to pass before the manager
    // counts as idle.
    for (auto& a : {first, second, late}) a->stopAnimation();
    advance(kFrame);
    EXPECT_FALSE(MVAnimation::isAnyAnimationRunning());
}

TEST_F(MVAnimationTest, ResettingDropsTheOldManagersAnimationsWithoutTellingThem) {
    int calls = 0;
    auto animation = MVAnimation::animationWithBlock([&](double, double) { return ++calls > 0; });
    auto old = MVAnimationManager::sharedInstance();
    MVAnimation::reset();
    EXPECT_NE(MVAnimationManager::sharedInstance(), old);
    EXPECT_FALSE(old->displayLink()->isValid());
    advance(kFrame);
    // The old link is no longer valid and the new manager starts without animations, so the frame
    // reaches no block.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(MVAnimation::isAnyAnimationRunning());
}

// A manager made while one clock was installed (a screen test's teardown) must not keep
// animations on that clock once another replaces it: they would never get a frame again.
TEST_F(MVAnimationTest, AnimationsAddedAfterTheClockChangesRunOnTheNewClock) {
    std::vector<double> intervals;
    std::shared_ptr<MVAnimation> first;
    {
        auto earlier = std::make_shared<pf::ManualClock>(5000.0);
        pf::SharedClockScope scope(earlier);
        // Reset inside the scope, so that the manager used next is made on the earlier clock and
        // not on the test's.
        MVAnimation::reset();
        first = MVAnimation::animationWithBlock([&](double interval, double) {
            intervals.push_back(interval);
            return intervals.size() < 3;
        });
        earlier->advance(kFrame);
        runLoop();
        ASSERT_EQ(intervals.size(), 1u);
        // Still running when the clock goes; the next animation moves it to the new clock.
    }
    int secondCalls = 0;
    // Returns true once, then false, so it needs exactly two frames. Starting it is also what
    // brings the first animation over to the test's clock.
    auto second = MVAnimation::animationWithBlock([&](double, double) { return ++secondCalls < 2; });
    advance(kFrame);
    advance(kFrame);
    EXPECT_EQ(secondCalls, 2) << "the test's clock drives the manager made under the earlier one";
    // One call on the earlier clock and two on this one. The third returns false, so both
    // animations end in the same frame.
    ASSERT_EQ(intervals.size(), 3u);
    // The clocks' times are unrelated (the earlier one began at 5000), so a difference between
    // them would be a meaningless jump; the interval restarts at 0 as for a first call.
    EXPECT_EQ(intervals[1], 0) << "no interval across two clocks";
    EXPECT_NEAR(intervals[2], kFrame, 1e-9);
    advance(kFrame);
    EXPECT_FALSE(MVAnimation::isAnyAnimationRunning());
}

}  // namespace
