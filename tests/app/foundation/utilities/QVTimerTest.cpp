/*
 * Checks a timer that can be paused, resumed and stopped, without waiting in real time. A manual
 * clock replaces the shared one; advance() moves it in small steps and runs the main loop after
 * each, and the target notes the clock's time at every firing. The clock starts at 100, so
 * expected times are 100 plus the seconds advanced.
 */
#include "app/foundation/utilities/QVTimer.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/ClassDescription.h"

namespace {
namespace QVTimerTest_ {

// The timer calls its target by selector name, so tick has to be registered in describe().
class TimerTarget : public pf::Object {
    PF_CLASS(TimerTarget, pf::Object)
public:
    std::vector<double> firedAt;
    std::shared_ptr<pf::ManualClock> clock;
    void tick() { firedAt.push_back(clock->now()); }
    static void describe(pf::ClassDescription<TimerTarget>& d) { d.handler("tick", &TimerTarget::tick); }
};

class QVTimerTest : public ::testing::Test {
protected:
    void SetUp() override { target->clock = clock; }
    // The main run loop is shared between tests, so it is emptied before the next one starts.
    void TearDown() override { EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle()); }

    // Moves the clock in steps and lets the run loop fire what is due after each.
    void advance(double seconds, double step = 0.01) {
        // The 1e-9 keeps rounding in the summed steps from adding one step too many. The last step
        // is cut to fit: advance(0.035) makes three steps of 0.01 and one of 0.005.
        for (double done = 0; done + 1e-9 < seconds; done += step) {
            clock->advance(std::min(step, seconds - done));
            while (pf::RunLoop::main()->runOnce()) {
            }
        }
    }

    // The scope takes the clock, so the clock is declared first and destroyed after it.
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope clockScope{clock};
    std::shared_ptr<TimerTarget> target = std::make_shared<TimerTarget>();
};

TEST_F(QVTimerTest, PauseKeepsTheTimeAlreadyWaited) {
    auto timer = QVTimer::startedTimerWithTimeInterval(10, target, "tick", false);
    advance(4);
    timer->pause();
    EXPECT_FALSE(timer->running());
    EXPECT_NEAR(timer->timeLeft(), 6, 1e-9);
    EXPECT_EQ(timer->timeLeft(), timer->timeToSchedule());
    advance(20);
    EXPECT_TRUE(target->firedAt.empty());
    timer->resume();
    // Six seconds were left, so 5.98 stops just short of the firing.
    advance(5.98);
    EXPECT_TRUE(target->firedAt.empty());
    advance(1);
    ASSERT_EQ(target->firedAt.size(), 1u);
    // 4 seconds waited, 20 paused and the 6 left make 30, counted from 100.
    EXPECT_NEAR(target->firedAt[0], 130, 1e-6);

    // A one-shot timer stays "running" after its firing, with a negative time left.
    EXPECT_TRUE(timer->running());
    EXPECT_LT(timer->timeLeft(), 0);
    advance(30);
    EXPECT_EQ(target->firedAt.size(), 1u);
}

TEST_F(QVTimerTest, StopAndStartOnlyActInTheirState) {
    auto timer = QVTimer::startedTimerWithTimeInterval(10, target, "tick", false);
    advance(3);
    // A restart here would move the firing from 110 to 113.
    timer->start();  // running: not restarted
    advance(7.01);
    ASSERT_EQ(target->firedAt.size(), 1u);
    EXPECT_NEAR(target->firedAt[0], 110, 1e-6);

    auto paused = QVTimer::startedTimerWithTimeInterval(10, target, "tick", false);
    advance(4);
    paused->pause();
    paused->stop();  // paused: keeps the remainder
    EXPECT_NEAR(paused->timeToSchedule(), 6, 1e-9);
    paused->resume();
    advance(6.01);
    EXPECT_EQ(target->firedAt.size(), 2u);

    auto restarted = QVTimer::startedTimerWithTimeInterval(10, target, "tick", false);
    advance(4);
    restarted->stop();
    // Stopping a running timer discards the 4 seconds waited and restores the full interval,
    // unlike stopping a paused one above.
    EXPECT_EQ(restarted->timeToSchedule(), 10);
    restarted->start();
    advance(9.98);
    EXPECT_EQ(target->firedAt.size(), 2u);
    advance(0.03);
    EXPECT_EQ(target->firedAt.size(), 3u);
}

TEST_F(QVTimerTest, RepeatingTimerFiresOncePerPeriodWithoutCatchingUp) {
    auto timer = QVTimer::startedTimerWithTimeInterval(0.05, target, "tick", true);
    // 0.2 seconds hold four periods of 0.05. Steps of 0.001 keep each firing within the tolerance
    // of 2e-3.
    advance(0.2, 0.001);
    EXPECT_EQ(target->firedAt.size(), 4u);
    for (std::size_t i = 1; i < target->firedAt.size(); ++i)
        EXPECT_NEAR(target->firedAt[i] - target->firedAt[i - 1], 0.05, 2e-3);

    // A long stall of the run loop gives one firing, not one per missed period.
    target->firedAt.clear();
    // One jump over twenty periods, with no pass of the loop in between.
    clock->advance(1.0);
    while (pf::RunLoop::main()->runOnce()) {
    }
    EXPECT_EQ(target->firedAt.size(), 1u);

    // Pausing and resuming within a period never adds a firing.
    target->firedAt.clear();
    // Ten rounds of 0.01 seconds make 0.1, which is two periods however often the timer is paused.
    for (int i = 0; i < 10; ++i) {
        advance(0.01, 0.001);
        timer->pause();
        timer->resume();
    }
    EXPECT_EQ(target->firedAt.size(), 2u);
    timer->stop();
    advance(1);
    EXPECT_EQ(target->firedAt.size(), 2u);
}

TEST_F(QVTimerTest, GoneTargetIsNotKeptAndNotCalled) {
    auto timer = QVTimer::startedTimerWithTimeInterval(1, target, "tick", true);
    std::weak_ptr<TimerTarget> weakTarget = target;
    // This was the only strong reference, so weakTarget expires only if the timer holds none. The
    // timer itself keeps running until it is stopped.
    target.reset();
    EXPECT_TRUE(weakTarget.expired());
    advance(3.5, 0.1);
    EXPECT_TRUE(timer->running());
    timer->stop();
}

TEST_F(QVTimerTest, TargetMustAnswerToTheSelector) {
    try {
        // The selector is checked when the timer is made, not at its first firing.
        static_cast<void>(QVTimer::pausedTimerWithTimeInterval(1, target, "noSuchHandler", false));
        FAIL() << "no failure";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("does not respond to selector noSuchHandler"), std::string::npos);
    }
    auto paused = QVTimer::pausedTimerWithTimeInterval(1, target, "tick", false);
    EXPECT_FALSE(paused->running());
    advance(2, 0.1);
    EXPECT_TRUE(target->firedAt.empty());
}

}  // namespace QVTimerTest_
}  // namespace
