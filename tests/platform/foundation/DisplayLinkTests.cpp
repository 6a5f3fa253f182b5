/*
 * Drives DisplayLink on the main run loop with a clock that moves only when a test moves it, so
 * frame times can be predicted exactly. A test adds a link, advances the clock, runs the loop once
 * and looks at what the callback recorded. Frames lie on multiples of the link's duration counted
 * from the clock's start at 100 s. Links are invalidated before their test ends, because the
 * callbacks refer to the fixture or to locals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/RunLoop.h"
#include "tests/platform/foundation/ManualClockFixture.h"

namespace {

using pf::DisplayLink;
using pf::RunLoop;

struct Frame {
    double timestamp, duration, target;
};

class DisplayLinkTest : public qvtest::ManualClockTest {
protected:
    // The callback captures this, so a link from here must not be called after the fixture is
    // gone.
    std::shared_ptr<DisplayLink> makeLink(const char* mode = RunLoop::CommonModes) {
        auto link = DisplayLink::make([this](DisplayLink& l) {
            frames.push_back({l.timestamp(), l.duration(), l.targetTimestamp()});
        });
        link->addToRunLoop(RunLoop::main(), mode);
        return link;
    }
    // The clock moves before the single loop pass, so a long step such as frame(0.1) shows the
    // loop six frame boundaries at once.
    void frame(double seconds = 1.0 / 60) {
        clock->advance(seconds);
        RunLoop::main()->runOnce();
    }

    std::vector<Frame> frames;
};

TEST_F(DisplayLinkTest, CallsOncePerFrameWithTimestampAndDuration) {
    auto link = makeLink();
    EXPECT_EQ(link->preferredFramesPerSecond(), 0);
    EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 60);
    // The clock starts at 100 s, itself a frame boundary; the first frame is the next one.
    RunLoop::main()->runOnce();
    EXPECT_TRUE(frames.empty());
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The tolerance absorbs the rounding that builds up when 1/60 is added to the clock
        // repeatedly.
        EXPECT_NEAR(frames[i].timestamp, 100.0 + (i + 1) / 60.0, 1e-9);
        EXPECT_DOUBLE_EQ(frames[i].duration, 1.0 / 60);
        EXPECT_NEAR(frames[i].target, frames[i].timestamp + 1.0 / 60, 1e-9);
    }
    // Half a frame later nothing is due.
    frame(0.5 / 60);
    // The clock stands at 100 + 3.5/60, so the latest boundary is still the third, which was
    // already delivered.
    EXPECT_EQ(frames.size(), 3u);
    link->invalidate();
}

TEST_F(DisplayLinkTest, ALoopLateByManyFramesGetsOneCallForTheLatest) {
    auto link = makeLink();
    frame(0.1);  // six frames' worth
    ASSERT_EQ(frames.size(), 1u);
    // 100.1 is 100 + 6/60, the sixth boundary; the five before it are dropped, not queued for
    // later passes.
    EXPECT_NEAR(frames[0].timestamp, 100.1, 1e-9);
    frame();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NEAR(frames[1].timestamp - frames[0].timestamp, 1.0 / 60, 1e-9);
    link->invalidate();
}

TEST_F(DisplayLinkTest, PausedLinkIsNotCalledAndResumesAtTheNextFrame) {
    auto link = makeLink();
    link->setPaused(true);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_TRUE(frames.empty());
    // Ten paused frames leave the clock at 100 + 10/60, and this moves it to 10.3 frames. Resuming
    // must not deliver the tenth frame late; the next 0.7 reaches the eleventh.
    clock->advance(0.3 / 60);  // part-way into a frame
    link->setPaused(false);
    RunLoop::main()->runOnce();
    EXPECT_TRUE(frames.empty());
    frame(0.7 / 60);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0].timestamp, 100.0 + 11.0 / 60, 1e-9);
    link->invalidate();
}

TEST_F(DisplayLinkTest, PreferredRateSetsTheFrameDuration) {
    auto link = makeLink();
    link->setPreferredFramesPerSecond(30);
    frame();  // 1/60 s: no 30 Hz frame has begun
    EXPECT_TRUE(frames.empty());
    frame();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_DOUBLE_EQ(frames[0].duration, 1.0 / 30);
    link->invalidate();
}

TEST_F(DisplayLinkTest, ModesApplyAsToTimers) {
    auto everyMode = makeLink(RunLoop::CommonModes);
    std::vector<Frame> defaultOnly;
    auto inDefault = DisplayLink::make([&](DisplayLink& l) { defaultOnly.push_back({l.timestamp(), 0, 0}); });
    inDefault->addToRunLoop(RunLoop::main(), RunLoop::DefaultMode);
    clock->advance(1.0 / 60);
    RunLoop::main()->runOnce(RunLoop::TrackingMode);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_TRUE(defaultOnly.empty());
    // The frame missed during tracking must not turn up later, and a link removed from its only
    // mode gets no new ones.
    inDefault->removeFromRunLoop(RunLoop::main(), RunLoop::DefaultMode);
    frame();
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_TRUE(defaultOnly.empty());
    everyMode->invalidate();
    inDefault->invalidate();
}

TEST_F(DisplayLinkTest, AFrameClockCanStepTheLinkByHand) {
    auto link = makeLink();
    // The clock still reads 100 here, so the call comes from step itself and not from a loop pass.
    link->step(100.5);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_DOUBLE_EQ(frames[0].timestamp, 100.5);
    EXPECT_DOUBLE_EQ(link->timestamp(), 100.5);
    // The run loop does not handle the stepped frame again once the clock gets there.
    clock->setNow(100.5);
    RunLoop::main()->runOnce();
    EXPECT_EQ(frames.size(), 1u);
    frame();
    EXPECT_EQ(frames.size(), 2u);
    link->setPaused(true);
    link->step(101.0);
    EXPECT_EQ(frames.size(), 2u);
    // A time that is not a number is rejected even while paused, whereas a valid step on a paused
    // or invalidated link is silently ignored.
    EXPECT_THROW(link->step(NAN), std::invalid_argument);
    link->invalidate();
    link->step(102.0);
    EXPECT_EQ(frames.size(), 2u);
}

TEST_F(DisplayLinkTest, InvalidatingFromTheCallbackEndsTheFrames) {
    int calls = 0;
    auto link = DisplayLink::make([&](DisplayLink& l) {
        if (++calls == 3) l.invalidate();
    });
    link->addToRunLoop(RunLoop::main(), RunLoop::CommonModes);
    // The third pass invalidates the link from inside its own callback, and the other seven must
    // leave the count at 3.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(link->isValid());
    EXPECT_EQ(link->runLoop(), nullptr);  // the loop let go of it
}

}  // namespace
