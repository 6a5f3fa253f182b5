/*
 * Checks when timers fire, in which run loop modes, and which thread may drive a loop. The fixture
 * tests move a manual clock by hand and then run the main loop, so firing times are exact and need
 * no sleeping. The plain RunLoop tests use threads and real waiting instead. The main loop is
 * shared between tests, so repeating timers are invalidated before their test ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "tests/platform/foundation/ManualClockFixture.h"

namespace {

using pf::RunLoop;
using pf::Timer;

using RunLoopTimers = qvtest::ManualClockTest;

// The manual clock starts at 100, so an interval of 1.0 gives the fire date 101. make() leaves the
// timer without a loop until addTimer() attaches it.
TEST_F(RunLoopTimers, OneShotTimerFiresOnceAtItsClockTimeAndIsThenInvalid) {
    int fired = 0;
    double firedAt = 0;
    auto timer = Timer::make(1.0, false, [&](Timer&) {
        ++fired;
        firedAt = clock->now();
    });
    EXPECT_DOUBLE_EQ(timer->fireDate(), 101.0);
    RunLoop::main()->addTimer(timer);
    EXPECT_EQ(timer->runLoop(), RunLoop::main());

    clock->advance(0.999);
    // The clock reads 100.999 here; false means that the pass found nothing to do.
    EXPECT_FALSE(RunLoop::main()->runOnce());
    EXPECT_EQ(fired, 0);
    clock->advance(0.001);
    EXPECT_TRUE(RunLoop::main()->runOnce());
    EXPECT_EQ(fired, 1);
    EXPECT_DOUBLE_EQ(firedAt, 101.0);
    EXPECT_FALSE(timer->isValid());
    clock->advance(5.0);
    // True reports that the loop became idle, not that something fired: the count below stays at
    // 1.
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(fired, 1);
}

// The schedule is counted from the planned dates rather than from the moment of the late firing,
// so delays do not add up.
TEST_F(RunLoopTimers, RepeatingTimerKeepsItsPhaseAndFoldsMissedFirings) {
    std::vector<double> firedAt;
    auto timer = Timer::scheduled(0.5, true, [&](Timer&) { firedAt.push_back(clock->now()); });
    EXPECT_EQ(timer->runLoop(), RunLoop::main());  // the test thread is the main thread
    for (int i = 0; i < 4; ++i) {
        clock->advance(0.5);
        RunLoop::main()->runUntilIdle();
    }
    EXPECT_EQ(firedAt.size(), 4u);
    // Seven intervals pass in one step: one firing, and the next stays on the half-second grid.
    clock->advance(3.6);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(firedAt.size(), 5u);
    // The clock went from 102.0 to 105.6, past the dates 102.5 to 105.5. The next date is 106.0;
    // counting from the late firing would give 106.1.
    EXPECT_DOUBLE_EQ(timer->fireDate(), 106.0);
    clock->advance(0.4);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(firedAt.size(), 6u);
    timer->invalidate();
    clock->advance(1.0);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(firedAt.size(), 6u);
}

// Ten seconds pass in 600 steps. With a strict comparison, a clock that lands a hair below the
// fire date would push that firing into the next step, where it folds with another and the count
// falls short.
TEST_F(RunLoopTimers, RepeatingTimerStepsThroughAFrameGridOfFloatIntervals) {
    // Sums of 1/60 do not land exactly on multiples of 1/60; every step must still fire once.
    int fired = 0;
    auto timer = Timer::scheduled(1.0 / 60, true, [&](Timer&) { ++fired; });
    for (int i = 0; i < 600; ++i) {
        clock->advance(1.0 / 60);
        RunLoop::main()->runOnce();
    }
    EXPECT_EQ(fired, 600);
    timer->invalidate();
}

// CommonModes covers the default and tracking modes but not a custom one such as "modal". Modes
// are plain strings, so a custom one needs no registration here.
TEST_F(RunLoopTimers, ModesDecideWhichTimersFire) {
    struct Case {
        const char* addedIn;
        const char* runIn;
        bool fires;
    };
    const Case cases[] = {
        {RunLoop::DefaultMode, RunLoop::DefaultMode, true},
        {RunLoop::DefaultMode, RunLoop::TrackingMode, false},
        {RunLoop::TrackingMode, RunLoop::TrackingMode, true},
        {RunLoop::TrackingMode, RunLoop::DefaultMode, false},
        {RunLoop::CommonModes, RunLoop::DefaultMode, true},
        {RunLoop::CommonModes, RunLoop::TrackingMode, true},
        {RunLoop::CommonModes, "modal", false},
        {"modal", "modal", true},
    };
    for (const auto& c : cases) {
        int fired = 0;
        std::string modeSeen;
        // Each case makes its timer at the current clock time, so advancing by 1.0 makes it due
        // however many cases ran before.
        auto timer = Timer::make(1.0, false, [&](Timer&) {
            ++fired;
            modeSeen = RunLoop::main()->currentMode().value_or("");
        });
        RunLoop::main()->addTimer(timer, c.addedIn);
        clock->advance(1.0);
        RunLoop::main()->runUntilIdle(c.runIn);
        EXPECT_EQ(fired, c.fires ? 1 : 0) << c.addedIn << " in " << c.runIn;
        if (c.fires) {
            EXPECT_EQ(modeSeen, c.runIn);
        }
        // A timer that did not fire is still due in the shared loop. Left valid, it could run in a
        // later case and write to variables of this iteration that no longer exist.
        timer->invalidate();
    }
    // A current mode exists just while the loop runs.
    EXPECT_EQ(RunLoop::main()->currentMode(), std::nullopt);
}

// The timer becomes due a hundred times during the drag, yet the first pass in the default mode
// fires it once, because missed firings fold.
TEST_F(RunLoopTimers, DefaultModeTimerWaitsOutTrackingAndFiresAfterIt) {
    int fired = 0;
    auto timer = Timer::scheduled(0.01, true, [&](Timer&) { ++fired; });
    // A drag: the loop runs in the tracking mode while a second passes.
    for (int i = 0; i < 100; ++i) {
        clock->advance(0.01);
        RunLoop::main()->runOnce(RunLoop::TrackingMode);
    }
    EXPECT_EQ(fired, 0);
    RunLoop::main()->runOnce(RunLoop::DefaultMode);
    EXPECT_EQ(fired, 1);
    timer->invalidate();
}

TEST_F(RunLoopTimers, InvalidationStopsATimerEvenDuringAPass) {
    // Two timers due in the same pass; the first invalidates the second, which must not fire.
    std::vector<std::string> fired;
    // Declared before the first timer so that its callback can capture it by reference. It is
    // assigned below, before the loop runs.
    std::shared_ptr<Timer> second;
    auto first = Timer::scheduled(1.0, false, [&](Timer&) {
        fired.push_back("first");
        second->invalidate();
    });
    second = Timer::scheduled(1.0, false, [&](Timer&) { fired.push_back("second"); });
    // A repeating timer that invalidates itself from its callback.
    int selfStops = 0;
    // The advance to 101 covers two due dates, 100.5 and 101, which fold into one firing. The
    // second call therefore comes after the advance to 106, and there the timer stops itself.
    auto self = Timer::scheduled(0.5, true, [&](Timer& t) {
        if (++selfStops == 2) t.invalidate();
    });
    clock->advance(1.0);
    RunLoop::main()->runUntilIdle();
    clock->advance(5.0);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
    EXPECT_EQ(selfStops, 2);
    EXPECT_FALSE(second->isValid());
    EXPECT_FALSE(self->isValid());
}

TEST_F(RunLoopTimers, InvalidationReleasesTheCallbackAndWhatItHolds) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    // Moving the pointer leaves the callback as its sole owner. The timer object is still alive
    // when the pointer expires, which shows that invalidate() itself drops the callback.
    auto timer = Timer::scheduled(1.0, true, [held = std::move(held)](Timer&) {});
    EXPECT_FALSE(watch.expired());
    timer->invalidate();
    EXPECT_TRUE(watch.expired());
    // Adding an invalidated timer does nothing.
    RunLoop::main()->addTimer(timer);
    clock->advance(2.0);
    EXPECT_FALSE(RunLoop::main()->runOnce());
}

// fire() runs the callback at once and leaves a repeating timer's schedule alone: the date remains
// 110. For a one-shot timer it uses up the single firing, so the timer becomes invalid.
TEST_F(RunLoopTimers, FireAndSetFireDateMoveATimerOutOfSchedule) {
    int fired = 0;
    auto repeating = Timer::scheduled(10.0, true, [&](Timer&) { ++fired; });
    repeating->fire();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(repeating->isValid());
    EXPECT_DOUBLE_EQ(repeating->fireDate(), 110.0);
    repeating->setFireDate(100.5);
    clock->advance(0.5);
    RunLoop::main()->runUntilIdle();
    EXPECT_EQ(fired, 2);
    repeating->invalidate();

    auto oneShot = Timer::scheduled(10.0, false, [&](Timer&) { ++fired; });
    oneShot->fire();
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(oneShot->isValid());
}

// The exception passes through runOnce() to the caller. The timer must be invalid by then, or the
// next pass would throw again.
TEST_F(RunLoopTimers, ATimerThatThrowsStillEndsItsOneFiring) {
    auto timer = Timer::scheduled(1.0, false, [](Timer&) { throw std::runtime_error("timer"); });
    clock->advance(1.0);
    EXPECT_THROW(RunLoop::main()->runOnce(), std::runtime_error);
    EXPECT_FALSE(timer->isValid());
}

// With a true interval of zero the next date would not move past the present, and runUntilIdle()
// could not come to an end. The interval is raised to a minimum instead.
TEST_F(RunLoopTimers, ZeroIntervalRepeatingTimerCannotSpinTheLoop) {
    int fired = 0;
    auto timer = Timer::scheduled(0.0, true, [&](Timer&) { ++fired; });
    EXPECT_DOUBLE_EQ(timer->interval(), Timer::MinimumRepeatInterval);
    clock->advance(1.0);
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(fired, 1);
    timer->invalidate();
}

TEST_F(RunLoopTimers, ATimerBelongsToOneRunLoop) {
    auto timer = Timer::make(1.0, false, [](Timer&) {});
    RunLoop::main()->addTimer(timer, RunLoop::DefaultMode);
    RunLoop::main()->addTimer(timer, RunLoop::TrackingMode);  // more modes of the same loop are fine
    std::shared_ptr<RunLoop> other;
    // The join makes it safe to read the pointer, which keeps the loop alive after its thread has
    // ended.
    std::thread([&] { other = RunLoop::current(); }).join();
    EXPECT_NE(other, RunLoop::main());
    EXPECT_THROW(other->addTimer(timer), std::logic_error);
    EXPECT_THROW(other->runOnce(), std::logic_error);  // not this thread's loop
    // CommonModes is accepted when adding a timer but is not a mode in which a loop can run.
    EXPECT_THROW(RunLoop::main()->runOnce(RunLoop::CommonModes), std::invalid_argument);
    EXPECT_THROW(Timer::make(1.0, false, nullptr), std::invalid_argument);
    timer->invalidate();
}

// The loop pointer is written before the ready flag is set, so this thread may read it once it
// sees the flag. The same order publishes the thread id ahead of the performed flag.
TEST(RunLoop, AThreadRunsItsOwnLoopUntilStopped) {
    std::shared_ptr<RunLoop> loop;
    std::atomic<bool> ready{false};
    std::thread::id ranOn;
    std::thread thread([&] {
        loop = RunLoop::current();
        EXPECT_FALSE(RunLoop::isMainThread());
        ready = true;
        loop->run();
    });
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return ready.load(); }));
    std::atomic<bool> performed{false};
    loop->perform([&] {
        ranOn = std::this_thread::get_id();
        performed = true;
    });
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return performed.load(); }));
    // run() returns because of this call; without it the join below would wait forever.
    loop->stop();
    EXPECT_EQ(ranOn, thread.get_id());
    thread.join();
}

// Declaring the main thread again is accepted from that same thread and throws from another, as
// does running the main loop from there.
TEST(RunLoop, TheInitialThreadIsTheMainThread) {
    EXPECT_TRUE(RunLoop::isMainThread());
    EXPECT_EQ(RunLoop::current(), RunLoop::main());
    EXPECT_NO_THROW(RunLoop::declareMainThread());  // the same thread again
    std::thread([] {
        EXPECT_FALSE(RunLoop::isMainThread());
        EXPECT_THROW(RunLoop::declareMainThread(), std::logic_error);
        EXPECT_THROW(RunLoop::main()->runOnce(), std::logic_error);
    }).join();
}

// The limit is in real seconds, so a condition that stays false ends the wait with false rather
// than hanging the test.
TEST(RunLoop, RunUntilGivesUpAfterItsRealTimeLimit) {
    EXPECT_FALSE(RunLoop::main()->runUntil([] { return false; }, 0.05));
}

TEST(RunLoop, RunUntilSeesAConditionSetByAnotherThread) {
    std::atomic<bool> flag{false};
    std::thread setter([&] { flag = true; });
    EXPECT_TRUE(RunLoop::main()->runUntil([&] { return flag.load(); }));
    setter.join();
}

// A plain bool is enough because the callback runs on this thread, inside runUntil().
TEST(RunLoop, RealClockTimerFiresWhileTheLoopWaits) {
    // The only test on the real clock: a short timer must wake a waiting loop by itself.
    bool fired = false;
    auto timer = Timer::scheduled(0.01, false, [&](Timer&) { fired = true; });
    EXPECT_TRUE(RunLoop::main()->runUntil([&] { return fired; }));
    EXPECT_FALSE(timer->isValid());
}

}  // namespace
