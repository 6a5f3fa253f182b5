/*
 * Checks dispatch queues, the chains of targets they run through, and the thread pool that serves
 * them: order, exclusion, suspension, synchronous calls, delayed blocks and exceptions. Where a
 * block must be shown not to have run, the queue usually ends at the main queue, which runs only
 * while the test pumps the main run loop. Blocks on worker threads are instead held at known
 * points by a gate and awaited through a group, whose time limit turns a hang into a failure. The
 * delayed-block tests move a manual clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadPool.h"
#include "tests/platform/foundation/ManualClockFixture.h"

namespace {

using pf::DispatchGroup;
using pf::DispatchQueue;
using pf::RunLoop;

// A flag that threads wait for, with a real-time safety limit so a fault fails instead of hanging.
class Gate {
public:
    // The flag changes under the mutex, so a waiter that has just found it closed can't miss the
    // notification before it goes to sleep. A gate never closes again, so later waits return at
    // once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns the state of the flag at the end: true once open, false if the limit ran out first.
    // The predicate also absorbs spurious wakeups.
    bool waitOpen(double seconds = 10.0) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return open_; });
    }
    bool isOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Records the order in which blocks ran and whether two of them ever overlapped.
struct Recorder {
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};

    void run(int value) {
        // fetch_add returns the count from before the call. The first block in gets 0; a second
        // one that enters before the first has left gets 1 and sets the flag.
        if (inside.fetch_add(1) != 0) overlapped = true;
        // Some work, so that an overlap has a window to show up in.
        volatile int spin = 0;
        // The volatile variable keeps the compiler from removing the loop.
        for (int i = 0; i < 2000; ++i) spin = spin + i;
        {
            std::lock_guard lock(mutex);
            order.push_back(value);
        }
        inside.fetch_sub(1);
    }
    std::vector<int> snapshot() {
        std::lock_guard lock(mutex);
        return order;
    }
};

std::vector<int> range(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

TEST(DispatchQueue, SerialQueueRunsBlocksOneAtATimeInOrder) {
    auto queue = DispatchQueue::makeSerial("test.serial");
    auto group = DispatchGroup::make();
    Recorder recorder;
    // The index is captured by value, since the loop has moved on by the time the block runs. The
    // recorder is captured by reference and stays alive because the test waits for the group
    // before returning.
    for (int i = 0; i < 300; ++i) queue->async(group, [&recorder, i] { recorder.run(i); });
    ASSERT_TRUE(group->wait(10.0));
    EXPECT_EQ(recorder.snapshot(), range(300));
    EXPECT_FALSE(recorder.overlapped);
}

TEST(DispatchQueue, ConcurrentQueueRunsBlocksSideBySide) {
    // Each block waits until all of them have started: only parallel execution lets them finish.
    constexpr int Count = 3;
    auto queue = DispatchQueue::makeConcurrent("test.concurrent");
    auto group = DispatchGroup::make();
    std::mutex mutex;
    std::condition_variable arrived;
    int started = 0;
    std::atomic<int> metAll{0};
    for (int i = 0; i < Count; ++i) {
        // Waiting on the condition releases the mutex, which is what lets the next block come in
        // and count itself. With one block at a time the first would see started at 1 and give up
        // after ten seconds, leaving metAll short of 3.
        queue->async(group, [&] {
            std::unique_lock lock(mutex);
            ++started;
            arrived.notify_all();
            if (arrived.wait_for(lock, std::chrono::seconds(10), [&] { return started == Count; })) ++metAll;
        });
    }
    // Longer than the ten seconds a block may wait, so blocks that fail to meet still end before
    // the locals they refer to go away.
    ASSERT_TRUE(group->wait(20.0));
    EXPECT_EQ(metAll, Count);
}

TEST(DispatchQueue, BackgroundWorkDeliversItsCompletionOnTheMainQueue) {
    auto worker = DispatchQueue::makeSerial("test.worker");
    auto mainThread = std::this_thread::get_id();
    ASSERT_TRUE(RunLoop::isMainThread());
    std::thread::id workThread, completionThread;
    int result = 0;
    bool done = false;
    // The result and the done flag need no lock: the completion writes them on the main thread,
    // and runUntil reads the flag on that same thread. The worker passes its value along by copy.
    worker->async([&] {
        workThread = std::this_thread::get_id();
        int value = 6 * 7;
        DispatchQueue::main()->async([&, value] {
            completionThread = std::this_thread::get_id();
            result = value;
            done = true;
        });
    });
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return done; }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(completionThread, mainThread);
    EXPECT_NE(workThread, mainThread);
}

TEST(DispatchQueue, MainQueueRunsOnlyWhenTheMainRunLoopIsPumped) {
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i) DispatchQueue::main()->async([&ran, i] { ran.push_back(i); });
    EXPECT_TRUE(ran.empty());
    // In the tracking mode too: the main queue is drained in every mode.
    EXPECT_TRUE(RunLoop::main()->runOnce(RunLoop::TrackingMode));
    // A single pass of the run loop ran all three blocks in the order they were submitted; the
    // pass after it finds nothing and returns false.
    EXPECT_EQ(ran, range(3));
    EXPECT_FALSE(RunLoop::main()->runOnce());
}

TEST(DispatchQueue, SuspendedQueueHoldsItsBlocksUntilResumed) {
    // A queue that targets the main queue runs only while the test pumps, which makes "has not
    // run" observable without waiting.
    auto queue = DispatchQueue::makeSerial("test.suspended", DispatchQueue::main());
    std::vector<int> ran;
    queue->suspend();
    // Suspensions add up. After two of them the first resume leaves the queue suspended, the
    // second lets it run, and a third has nothing to undo and throws.
    queue->suspend();
    for (int i = 0; i < 3; ++i) queue->async([&ran, i] { ran.push_back(i); });
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_TRUE(ran.empty());
    queue->resume();
    EXPECT_TRUE(queue->isSuspended());
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_TRUE(ran.empty());
    queue->resume();
    EXPECT_FALSE(queue->isSuspended());
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(ran, range(3));
    EXPECT_THROW(queue->resume(), std::logic_error);
}

TEST(DispatchQueue, BarrierBlocksRunAloneBetweenWhatCameBeforeAndAfter) {
    auto queue = DispatchQueue::makeConcurrent("test.barrier");
    std::mutex mutex;
    std::vector<std::string> events;
    auto note = [&](std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    };
    std::atomic<int> inside{0};
    std::atomic<bool> barrierShared{false};
    Gate readersStarted, release;
    std::atomic<int> started{0};
    auto group = DispatchGroup::make();
    for (int i = 0; i < 2; ++i)
        queue->async(group, [&] {
            ++inside;
            if (++started == 2) readersStarted.open();
            // Keeps both readers inside the queue until the barrier and the later blocks have been
            // submitted, so the barrier has running work to wait for.
            release.waitOpen();
            note("before");
            --inside;
        });
    ASSERT_TRUE(readersStarted.waitOpen());  // both ran side by side
    std::atomic<bool> inBarrier{false};
    // The barrier is not part of the group, yet waiting for the group covers it, because the
    // "after" blocks in the group can't start until it has ended.
    queue->asyncBarrier([&] {
        inBarrier = true;
        if (inside.load() != 0) barrierShared = true;
        note("barrier");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a window for a wrong overlap
        inBarrier = false;
    });
    for (int i = 0; i < 3; ++i)
        queue->async(group, [&] {
            if (inBarrier) barrierShared = true;
            note("after");
        });
    release.open();
    ASSERT_TRUE(group->wait(10.0));
    // Runs alone and returns only when done, so "last" must be the final event and nothing adds to
    // the list while it is compared.
    queue->syncBarrier([&] { note("last"); });
    EXPECT_FALSE(barrierShared);
    std::lock_guard lock(mutex);
    EXPECT_EQ(events, (std::vector<std::string>{"before", "before", "barrier", "after", "after", "after", "last"}));

    // A barrier from inside the queue's own block could never start; the global queue takes none.
    std::atomic<bool> refused{false};
    // The inner call is caught inside the block, because an exception leaving the block would be
    // passed on by the outer sync.
    queue->sync([&] {
        try {
            queue->syncBarrier([] {});
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
    EXPECT_THROW(DispatchQueue::global()->asyncBarrier([] {}), std::logic_error);
}

TEST(DispatchQueue, ADestroyedSuspendedQueueReleasesItsGroups) {
    auto group = pf::DispatchGroup::make();
    auto held = std::make_shared<int>(0);
    bool ran = false;
    {
        auto queue = DispatchQueue::makeSerial("test.dropped");
        queue->suspend();
        for (int i = 0; i < 3; ++i) queue->async(group, [&ran, held] { ran = true; });
        // Blocks count from their submission, not from their start, so three are outstanding
        // although none can run.
        EXPECT_EQ(group->count(), 3u);
    }
    // The queue's only handle went out of scope while still suspended. Its blocks can't run any
    // more, so dropping them has to leave the group, or this wait would time out.
    EXPECT_TRUE(group->wait(10.0));
    EXPECT_EQ(group->count(), 0u);
    EXPECT_FALSE(ran);
    // Three captured copies and the local pointer made four owners; only the local one remains.
    EXPECT_EQ(held.use_count(), 1);  // the dropped blocks were released
}

TEST(DispatchQueue, SuspendingATargetHoldsBackTheQueuesThatRunThroughIt) {
    auto target = DispatchQueue::makeSerial("test.target", DispatchQueue::main());
    auto a = DispatchQueue::makeSerial("test.a", target);
    auto b = DispatchQueue::makeConcurrent("test.b", target);
    EXPECT_EQ(a->target(), target);
    std::vector<int> ran;
    target->suspend();
    a->async([&] { ran.push_back(1); });
    b->async([&] { ran.push_back(2); });
    a->async([&] { ran.push_back(3); });
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_TRUE(ran.empty());
    target->resume();
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    ASSERT_EQ(ran.size(), 3u);
    // Blocks 1 and 3 share the serial queue a, so their order is fixed. Block 2 comes through b,
    // and only its presence is checked, not its place between the others.
    EXPECT_LT(std::find(ran.begin(), ran.end(), 1), std::find(ran.begin(), ran.end(), 3));
    EXPECT_NE(std::find(ran.begin(), ran.end(), 2), ran.end());
}

TEST(DispatchQueue, QueuesThatTargetOneSerialQueueNeverOverlap) {
    auto target = DispatchQueue::makeSerial("test.shared-target");
    std::vector<std::shared_ptr<DispatchQueue>> queues = {DispatchQueue::makeSerial("test.one", target),
                                                          DispatchQueue::makeSerial("test.two", target),
                                                          DispatchQueue::makeConcurrent("test.three", target)};
    auto group = DispatchGroup::make();
    Recorder recorder;
    // Spreads 100 blocks over each of the three queues. The third is concurrent, but the serial
    // target still lets only one block run at a time. Order between the queues isn't promised, so
    // only the number of blocks and the absence of overlap are checked.
    for (int i = 0; i < 300; ++i) queues[i % 3]->async(group, [&recorder, i] { recorder.run(i); });
    ASSERT_TRUE(group->wait(10.0));
    EXPECT_EQ(recorder.snapshot().size(), 300u);
    EXPECT_FALSE(recorder.overlapped);
}

TEST(DispatchQueue, PausingThroughTheTargetWaitsForTheRunningBlockAndHoldsTheRest) {
    // The pattern of a background GPU queue: work is submitted to `low`, which runs through
    // `high`; pausing suspends `low`, then suspends `high` from a block on it, which can only run
    // once the running block has finished.
    auto high = DispatchQueue::makeSerial("test.high");
    auto low = DispatchQueue::makeSerial("test.low", high);
    Gate started, release;
    std::atomic<bool> firstFinished{false}, secondRan{false};
    auto group = DispatchGroup::make();
    low->async(group, [&] {
        started.open();
        release.waitOpen();
        firstFinished = true;
    });
    low->async(group, [&] { secondRan = true; });
    // The first block must already be running. Were low suspended earlier, that block could be
    // held back as well, and the pause would not see it finish.
    ASSERT_TRUE(started.waitOpen());

    bool sawFirstFinished = false;
    // Done before the gate opens, so the second block can't slip through when the first one ends.
    low->suspend();
    std::thread pauser([&] {
        // The first block of low occupies high while it runs, so this sync can't start until that
        // block has finished. This is why firstFinished must already be true inside it.
        high->sync([&] {
            // Suspending a queue from its own block doesn't cut that block short; it holds back
            // the ones that follow.
            high->suspend();
            sawFirstFinished = firstFinished;
        });
    });
    release.open();
    pauser.join();
    EXPECT_TRUE(sawFirstFinished);
    EXPECT_FALSE(secondRan);
    EXPECT_TRUE(low->isSuspended());
    EXPECT_TRUE(high->isSuspended());

    // The waiting block belongs to low and runs through high, so it needs both queues resumed.
    low->resume();
    high->resume();
    ASSERT_TRUE(group->wait(10.0));
    EXPECT_TRUE(secondRan);
}

TEST(DispatchQueue, SpecificValuesAreFoundOnTheRunningQueueAndItsTargets) {
    static pf::DispatchSpecificKey<int> lowKey, highKey;
    static pf::DispatchSpecificKey<std::string> shared;
    auto high = DispatchQueue::makeSerial("test.specific-high");
    auto low = DispatchQueue::makeSerial("test.specific-low", high);
    auto other = DispatchQueue::makeSerial("test.specific-other");
    high->setSpecific(highKey, std::optional<int>(2));
    high->setSpecific(shared, std::optional<std::string>("high"));
    low->setSpecific(lowKey, std::optional<int>(1));
    low->setSpecific(shared, std::optional<std::string>("low"));

    EXPECT_EQ(low->specific(lowKey), 1);
    // Asking a queue object looks only at the values set on that queue. The static getSpecific,
    // used inside a block, goes on to the targets as well.
    EXPECT_EQ(low->specific(highKey), std::nullopt);
    EXPECT_EQ(DispatchQueue::getSpecific(lowKey), std::nullopt);  // outside any block

    std::optional<int> onLowLow, onLowHigh, onHighLow, onOther;
    std::optional<std::string> onLowShared, onHighShared;
    low->sync([&] {
        onLowLow = DispatchQueue::getSpecific(lowKey);
        onLowHigh = DispatchQueue::getSpecific(highKey);
        onLowShared = DispatchQueue::getSpecific(shared);
    });
    high->sync([&] {
        onHighLow = DispatchQueue::getSpecific(lowKey);
        onHighShared = DispatchQueue::getSpecific(shared);
    });
    other->sync([&] { onOther = DispatchQueue::getSpecific(lowKey); });
    EXPECT_EQ(onLowLow, 1);
    EXPECT_EQ(onLowHigh, 2);
    EXPECT_EQ(onLowShared, "low");  // the running queue's own value comes first
    // The search goes from the running queue towards its targets, never back to the queues that
    // run through it.
    EXPECT_EQ(onHighLow, std::nullopt);
    EXPECT_EQ(onHighShared, "high");
    EXPECT_EQ(onOther, std::nullopt);

    // An empty optional removes the value.
    low->setSpecific(lowKey, std::optional<int>());
    EXPECT_EQ(low->specific(lowKey), std::nullopt);
}

TEST(DispatchQueue, SyncWaitsForEarlierBlocksAndPassesExceptionsBack) {
    auto queue = DispatchQueue::makeSerial("test.sync");
    Gate release;
    std::vector<int> order;
    queue->async([&] {
        release.waitOpen();
        order.push_back(1);
    });
    release.open();
    queue->sync([&] { order.push_back(2); });
    // Read without a lock: sync returns only after its own block, and on a serial queue that is
    // after the earlier block too.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // The exception leaves the block and must reach the thread that called sync with its type
    // intact.
    EXPECT_THROW(queue->sync([] { throw std::runtime_error("inside"); }), std::runtime_error);
    // The queue goes on after a block threw.
    bool ran = false;
    queue->sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(DispatchQueue, SyncThatCouldNeverReturnIsRefused) {
    auto high = DispatchQueue::makeSerial("test.deadlock-high");
    auto low = DispatchQueue::makeSerial("test.deadlock-low", high);
    auto concurrent = DispatchQueue::makeConcurrent("test.deadlock-concurrent");
    struct Case {
        const char* what;
        std::shared_ptr<DispatchQueue> runOn, syncOnto;
        bool refused;
    };
    // A block on low also occupies its target high, so a sync onto either would wait for the block
    // that makes the call. From high, a block on low would need high itself, which is busy. A
    // concurrent queue can start a second block beside the first, and an unrelated queue is free,
    // so those two calls go through.
    const Case cases[] = {
        {"same serial queue", low, low, true},
        {"the target of the running queue", low, high, true},
        {"a queue through the running target", high, low, true},
        {"the same concurrent queue", concurrent, concurrent, false},
        {"an unrelated queue", concurrent, low, false},
    };
    for (const auto& c : cases) {
        bool refused = false;
        c.runOn->sync([&] {
            // Caught within the outer block, so that the refusal is credited to the inner sync and
            // not to the outer one.
            try {
                c.syncOnto->sync([] {});
            } catch (const std::logic_error&) {
                refused = true;
            }
        });
        EXPECT_EQ(refused, c.refused) << c.what;
    }
    EXPECT_THROW(DispatchQueue::main()->sync([] {}), std::logic_error);  // from the main thread
}

TEST(DispatchQueue, SyncOntoTheMainQueueFromAWorkerRunsWhenTheMainLoopIsPumped) {
    std::atomic<bool> ranOnMain{false}, returned{false};
    DispatchQueue::global()->async([&] {
        DispatchQueue::main()->sync([&] { ranOnMain = RunLoop::isMainThread(); });
        returned = true;
    });
    // The worker stays blocked until the main thread runs its block, so the main thread has to
    // pump here. The returned flag is set last, after the worker has finished with the other
    // captured flag.
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return returned.load(); }));
    EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueue, ProgrammingErrorsThrow) {
    auto a = DispatchQueue::makeSerial("test.a");
    auto b = DispatchQueue::makeSerial("test.b", a);
    // b already runs through a, so this would close a loop; the next line tries the shortest loop,
    // a queue that targets itself.
    EXPECT_THROW(a->setTarget(b), std::logic_error);
    EXPECT_THROW(a->setTarget(a), std::logic_error);
    EXPECT_THROW(a->async(nullptr), std::invalid_argument);
    EXPECT_THROW(a->sync(nullptr), std::invalid_argument);
    EXPECT_THROW(DispatchQueue::global()->suspend(), std::logic_error);
    EXPECT_THROW(DispatchQueue::main()->setTarget(a), std::logic_error);
    EXPECT_THROW(a->resume(), std::logic_error);
    // A null target is accepted and means the global queue, unlike a null block.
    a->setTarget(nullptr);
    EXPECT_EQ(a->target(), DispatchQueue::global());
}

TEST(DispatchQueue, WorkersThatWaitDoNotStarveThePool) {
    // More blocks than the pool runs at once, each waiting for work submitted after them: the
    // pool has to lend threads to waiting workers for the last block ever to start.
    const int count = static_cast<int>(pf::ThreadPool::shared().width()) + 3;
    auto queue = DispatchQueue::makeConcurrent("test.waiters");
    auto gate = DispatchGroup::make();
    auto all = DispatchGroup::make();
    // Entered before any block is submitted. On an idle group the waits would return at once and
    // no worker would be held up.
    gate->enter();
    std::atomic<int> passed{0};
    for (int i = 0; i < count; ++i) {
        queue->async(all, [&] {
            gate->wait();
            ++passed;
        });
    }
    // Submitted last on purpose: by then there are more waiting blocks than the pool's width. If
    // the width were 4, seven blocks would wait, and this one would need a thread beyond the usual
    // four.
    DispatchQueue::global()->async([&] { gate->leave(); });
    ASSERT_TRUE(all->wait(20.0));
    EXPECT_EQ(passed, count);
}

TEST(DispatchQueue, ExceptionFromAMainQueueBlockReachesThePumpAndLaterBlocksStillRun) {
    std::vector<int> ran;
    DispatchQueue::main()->async([&] { ran.push_back(1); });
    DispatchQueue::main()->async([] { throw std::runtime_error("main block"); });
    DispatchQueue::main()->async([&] { ran.push_back(3); });
    // The pump passes the block's exception to its caller. The next pump has to find the queue
    // usable, and by its end block 3 has run while the throwing block added nothing.
    EXPECT_THROW(RunLoop::main()->runUntilIdle(), std::runtime_error);
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(DispatchQueue, AnExceptionFromABackgroundBlockIsReportedAndTheQueueGoesOn) {
    for (auto queue : {DispatchQueue::makeSerial("test.throwing.serial"),
                       DispatchQueue::makeConcurrent("test.throwing.concurrent")}) {
        auto done = DispatchGroup::make();
        std::atomic<int> ran{0};
        queue->async(done, [&] { ++ran; });
        queue->async(done, [] { throw std::runtime_error("background block"); });
        // An int is not a std::exception, so handling only that type would let this one escape.
        queue->async(done, [] { throw 7; });
        queue->async(done, [&] { ++ran; });
        // The two throwing blocks must leave the group as well; otherwise its count stays above
        // zero and the wait times out.
        ASSERT_TRUE(done->wait(20.0)) << queue->label();
        // The queue still runs blocks afterwards, in order on the serial one.
        queue->sync([&] { ++ran; });
        // Two counting blocks from the group and the one passed to sync make 3.
        EXPECT_EQ(ran, 3) << queue->label();
    }
}

TEST(ThreadPool, WaitUntilIdleWaitsForRunningWorkAndWhatItPosts) {
    Gate gate;
    std::atomic<bool> followUpRan{false};
    auto queue = DispatchQueue::makeSerial("test.idle");
    queue->async([&] {
        gate.waitOpen();
        // Posted from inside a running block, so the pool gets new work just as the old ends.
        // Being idle has to include it: a wait that returned between the two would find
        // followUpRan still false.
        queue->async([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // work that takes a while
            followUpRan = true;
        });
    });
    // The gate is still closed, so the pool can't become idle and the short limit has to run out.
    EXPECT_FALSE(pf::ThreadPool::shared().waitUntilIdle(0.05));
    gate.open();
    ASSERT_TRUE(pf::ThreadPool::shared().waitUntilIdle(60.0));
    EXPECT_TRUE(followUpRan);
}

// Run only as the child of the test below: leaves work running on the pool and returns, so the
// process exits while the work is under way.
TEST(ThreadPool, DISABLED_ExitingChild) {
    const char* marker = std::getenv("QV_POOL_EXIT_MARKER");
    ASSERT_NE(marker, nullptr);
    std::string path = marker;
    // The path is copied into the block, because the test function returns, and its locals end,
    // long before the block uses them.
    DispatchQueue::global()->async([path] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));  // still running when the process exits
        // A failed write aborts the child. The parent then sees death by signal instead of a
        // normal exit, so its WIFEXITED check fails.
        if (!pf::FileIO::writeAtomically(path, std::string("done"))) std::abort();
    });
}

TEST(ThreadPool, AProcessThatExitsWaitsForItsBackgroundWork) {
    // The process id in the name keeps test runs that happen side by side from sharing a marker.
    const auto marker = std::filesystem::temp_directory_path() /
                        ("qv-pool-exit-" + std::to_string(::getpid()) + ".txt");
    // Clears a leftover from an earlier process with the same id, so a marker found later was
    // written by this child.
    std::filesystem::remove(marker);
    ::setenv("QV_POOL_EXIT_MARKER", marker.c_str(), 1);
    const pid_t child = ::fork();
    // Only the forking thread exists in the child, so the pool's workers are missing there.
    // Replacing the process image at once gives the child a fresh start of this same test program,
    // which inherits the marker variable. If that fails, it exits with 127, which the parent's
    // exit status check reports.
    if (child == 0) {
        ::execl("/proc/self/exe", "platform_tests", "--gtest_also_run_disabled_tests",
                "--gtest_filter=ThreadPool.DISABLED_ExitingChild", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::unsetenv("QV_POOL_EXIT_MARKER");
    ASSERT_GT(child, 0);
    int status = 0;
    // Waits for the child to end, so the marker is looked for only after its exit is complete.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The work ended before the process did.
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
}

using DispatchAfter = qvtest::ManualClockTest;

TEST_F(DispatchAfter, DelayedBlocksRunWhenTheClockPassesTheirTime) {
    std::vector<int> ran;
    DispatchQueue::main()->after(3.0, [&] { ran.push_back(3); });
    DispatchQueue::main()->after(1.0, [&] { ran.push_back(1); });
    DispatchQueue::main()->after(2.0, [&] { ran.push_back(2); });
    DispatchQueue::main()->after(2.0, [&] { ran.push_back(22); });  // same time: submission order
    DispatchQueue::main()->after(0.0, [&] { ran.push_back(0); });   // no delay: at once

    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(ran, (std::vector<int>{0}));
    // Stops just short of the first block's time to show that nothing runs early; the next step of
    // 0.001 brings it due.
    clock->advance(0.999);
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(ran, (std::vector<int>{0}));
    clock->advance(0.001);
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));
    // One jump passes the times of all the remaining blocks. They still run by due time and not by
    // submission: 2 and 22 come before 3, although 3 was submitted first.
    clock->advance(5.0);
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 22, 3}));
}

TEST_F(DispatchAfter, DelayedBlocksOnBackgroundQueuesStartWhenTheClockMoves) {
    auto queue = DispatchQueue::makeSerial("test.after");
    auto group = DispatchGroup::make();
    std::atomic<int> ran{0};
    // The delayed block is submitted without the group, so the test enters by hand and the block
    // leaves. The count of 1 then lasts until the block has run.
    group->enter();
    queue->after(0.5, [&] {
        ++ran;
        group->leave();
    });
    EXPECT_EQ(group->count(), 1u);
    EXPECT_EQ(ran, 0);
    clock->advance(0.5);
    // The clock is manual, but the block runs on a worker thread, so the test still waits for it
    // in real time.
    ASSERT_TRUE(group->wait(10.0));
    EXPECT_EQ(ran, 1);
}

TEST_F(DispatchAfter, PumpingWakesWhenAnotherThreadMovesTheClock) {
    bool ran = false;
    DispatchQueue::main()->after(1.0, [&] { ran = true; });
    // The clock may move before or during the pumping. In the second case the main loop may
    // already be asleep with nothing due, and the change made on this thread has to wake it.
    std::thread mover([&] { clock->advance(1.0); });
    EXPECT_TRUE(RunLoop::main()->runUntil([&] { return ran; }));
    mover.join();
}

}  // namespace
