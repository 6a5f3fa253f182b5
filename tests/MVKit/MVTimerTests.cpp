/*
 * Drives MVTimer with a scripted clock, so that elapsed times can be compared exactly and clock
 * readings counted, then times a real sleep on the host clock. The order of the calls matters,
 * since each reading uses up the next scripted time.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "MVKit/MVAssert.h"
#include "MVKit/MVDefaultTimeProvider.h"
#include "MVKit/MVTimer.h"

namespace {

// Returns the given times in turn.
class ScriptedTimeProvider : public MVTimeProvider {
public:
    explicit ScriptedTimeProvider(std::vector<double> times) : times_(std::move(times)) {}
    // Throws std::out_of_range once the script is used up, so a timer that reads too often fails
    // the test.
    double currentTime() override { return times_.at(next_++); }
    std::size_t calls() const { return next_; }

private:
    std::vector<double> times_;
    std::size_t next_ = 0;
};

TEST(MVTimer, StartSplitAndStopMeasureFromTheClock) {
    auto clock = std::make_shared<ScriptedTimeProvider>(std::vector<double>{10, 12.5, 15, 20, 21, 30});
    MVTimer timer(clock);
    EXPECT_FALSE(timer.isRunning());
    timer.start();
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.startTime(), 10);
    EXPECT_EQ(timer.split(), 2.5);
    EXPECT_EQ(timer.splitTime(), 12.5);
    // Measured from the start, not from the split: 15 - 10.
    EXPECT_EQ(timer.stop(), 5);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.startTime(), 0);
    EXPECT_EQ(timer.splitTime(), 0);
    EXPECT_EQ(timer.stop(), 0);  // stopped: reads no time
    EXPECT_EQ(clock->calls(), 3u);

    timer.start();  // 20
    timer.start();  // ignored: keeps the first start, reads no time
    EXPECT_EQ(timer.startTime(), 20);
    EXPECT_EQ(timer.split(), 1);
    EXPECT_EQ(timer.stop(), 10);
}

TEST(MVTimer, TimesABlockOnTheHostClock) {
    const double elapsed = MVTimer::timeForBlock([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    // In seconds, with a millisecond of slack below the 20 ms sleep.
    EXPECT_GE(elapsed, 0.019);
    EXPECT_THROW(MVTimer::timeForBlock(nullptr), MVInvalidArgumentException);

    MVDefaultTimeProvider clock;
    const double a = clock.currentTime();
    const double b = clock.currentTime();
    EXPECT_LE(a, b);
}

}  // namespace
