#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/graphics/GLFrameGate.h"

using pf::GLFrameGate;

namespace {

// Work waiting at the gate behind two frames (one inside the other) passes once the outer one has
// ended too, not when the inner one ends.
TEST(GLFrameGateTest, AWaiterPassesOnceTheLastFrameHasEnded) {
    std::optional<GLFrameGate::Frame> outer(std::in_place), inner(std::in_place);
    EXPECT_TRUE(GLFrameGate::isDrawingFrame());
    std::atomic<int> ended{0};
    int endedWhenPassed = -1;
    bool opened = false;
    std::thread waiter([&] {
        opened = GLFrameGate::waitForFrames(std::chrono::minutes(10));
        endedWhenPassed = ended.load();
    });
    while (GLFrameGate::waitingThreads() == 0) std::this_thread::yield();
    ended = 1;
    inner.reset();
    EXPECT_TRUE(GLFrameGate::isDrawingFrame());
    ended = 2;
    outer.reset();
    waiter.join();
    EXPECT_TRUE(opened);
    EXPECT_EQ(endedWhenPassed, 2) << "the waiter passed while a frame still held the gate";
    EXPECT_FALSE(GLFrameGate::isDrawingFrame());
    EXPECT_EQ(GLFrameGate::waitingThreads(), 0);
}

// A frame that never ends (one that waits for the very work held at the gate) holds the work up
// for the longest wait only: the wait gives up and says so.
TEST(GLFrameGateTest, AWaiterGivesUpAfterItsLongestWait) {
    const GLFrameGate::Frame frame;
    for (const auto longest : {std::chrono::milliseconds(1), GLFrameGate::kLongestWait}) {
        SCOPED_TRACE(longest.count());
        EXPECT_FALSE(GLFrameGate::waitForFrames(longest));
        EXPECT_TRUE(GLFrameGate::isDrawingFrame());
        EXPECT_EQ(GLFrameGate::waitingThreads(), 0);
    }
}

}  // namespace
