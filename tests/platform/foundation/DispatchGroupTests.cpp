/*
 * Checks that a group counts outstanding work, both blocks submitted with it and manual enter
 * calls, and that reaching zero releases waiters and submits notify blocks. Those blocks go to the
 * main queue here, so they run only while the test pumps the main run loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

using pf::DispatchGroup;
using pf::DispatchQueue;
using pf::RunLoop;

TEST(DispatchGroup, NotifiesTheMainQueueOnceEveryBlockHasFinished) {
    auto queue = DispatchQueue::makeConcurrent("test.group");
    auto group = DispatchGroup::make();
    std::atomic<int> finished{0};
    int finishedWhenNotified = -1;
    bool notified = false;
    bool onMain = false;
    for (int i = 0; i < 16; ++i) queue->async(group, [&] { ++finished; });
    group->enter();  // work that is not a block, such as a callback still to come
    // The notify block and the checks both run on the main thread, so plain variables are enough
    // for what it records. Only the counter shared with the workers is atomic.
    group->notify(DispatchQueue::main(), [&] {
        finishedWhenNotified = finished;
        onMain = RunLoop::isMainThread();
        notified = true;
    });
    std::thread outside([&] { group->leave(); });
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return notified; }));
    outside.join();
    EXPECT_EQ(finishedWhenNotified, 16);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(group->count(), 0u);
}

TEST(DispatchGroup, NotifyOnAnIdleGroupSubmitsAtOnceAndOnlyOnce) {
    auto group = DispatchGroup::make();
    int calls = 0;
    group->notify(DispatchQueue::main(), [&] { ++calls; });
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(calls, 1);
    // Takes the count from 0 to 1 and back. The notification was used up the first time, so
    // reaching zero again must not repeat it.
    group->enter();
    group->leave();
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(calls, 1);
}

TEST(DispatchGroup, WaitReturnsWhenTheCountReachesZeroOrTheLimitPasses) {
    auto group = DispatchGroup::make();
    EXPECT_TRUE(group->wait(0.0));  // nothing outstanding
    group->enter();
    EXPECT_FALSE(group->wait(0.01));
    DispatchQueue::global()->async([&] { group->leave(); });
    EXPECT_TRUE(group->wait(10.0));
    group->wait();
}

TEST(DispatchGroup, LeaveWithoutEnterIsAProgrammingError) {
    auto group = DispatchGroup::make();
    EXPECT_THROW(group->leave(), std::logic_error);
    EXPECT_THROW(group->notify(nullptr, [] {}), std::invalid_argument);
    EXPECT_THROW(group->notify(DispatchQueue::main(), nullptr), std::invalid_argument);
}

TEST(DispatchGroup, ABlockIsReleasedBeforeTheGroupHearsItFinished) {
    // Whoever waits on the group may rely on the blocks' captures being gone.
    auto group = DispatchGroup::make();
    // The block's capture becomes the only strong reference, so the weak pointer expires exactly
    // when the block is destroyed.
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    DispatchQueue::makeSerial("test.release")->async(group, [held = std::move(held)] {});
    ASSERT_TRUE(group->wait(10.0));
    EXPECT_TRUE(watch.expired());
}

}  // namespace
