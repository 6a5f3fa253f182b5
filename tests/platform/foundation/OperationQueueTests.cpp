/*
 * Exercises the queue's rules for when an operation may run: dependencies, the concurrency limit,
 * suspension, cancellation and the thread it runs on. Log collects events from any thread, and
 * ManualOperation gives a test control over the moment an operation finishes. Tests bring about a
 * known state first, by suspending the queue or waiting for a start, and only then act on it,
 * since the work runs on other threads. The main queue differs in that its operations run only
 * while the test pumps the main run loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

using pf::BlockOperation;
using pf::Operation;
using pf::OperationQueue;
using pf::RunLoop;

// What operations did, in order, from any thread.
struct Log {
    // Guards events, which blocks may append to from the queue's threads.
    std::mutex mutex;
    std::vector<std::string> events;
    void add(std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    // Returns a copy made under the lock, so the caller compares a list that no longer changes.
    std::vector<std::string> get() {
        std::lock_guard lock(mutex);
        return events;
    }
};

// An asynchronous operation: start() returns at once and the operation finishes when finish() is
// called, from whatever thread, announcing its states itself.
class ManualOperation : public Operation {
public:
    bool isAsynchronous() const override { return true; }
    bool isExecuting() const override { return executing_; }
    bool isFinished() const override { return finished_; }
    void start() override {
        changeValue("isExecuting", [&] { executing_ = true; });
        // Comes after the change of isExecuting, so whoever returns from waitStarted() sees an
        // operation that is already executing.
        std::lock_guard lock(mutex_);
        started_ = true;
        changed_.notify_all();
    }
    // Returns false if the start does not come within the given seconds. started_ is never
    // cleared, so a call made after the start returns true at once.
    bool waitStarted(double seconds = 10.0) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return started_; });
    }
    bool hasStarted() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    void finish() {
        // Clears isExecuting before it sets isFinished, so no observer sees an operation that is
        // both executing and finished.
        changeValue("isExecuting", [&] { executing_ = false; });
        changeValue("isFinished", [&] { finished_ = true; });
    }

private:
    // Atomic because the getters can be called on one thread while start() or finish() runs on
    // another.
    std::atomic<bool> executing_{false}, finished_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
};

TEST(OperationQueue, RunsOperationsAfterTheirDependenciesWithTheirCompletionBlocks) {
    auto queue = OperationQueue::make("test.queue");
    EXPECT_EQ(queue->name(), "test.queue");
    Log log;
    auto a = BlockOperation::withBlock([&] { log.add("a"); });
    auto b = BlockOperation::withBlock([&] { log.add("b"); });
    auto c = BlockOperation::withBlock([&] { log.add("c"); });
    c->addDependency(b);
    b->addDependency(a);
    c->setCompletionBlock([&] { log.add("c done"); });
    // Added last-first: readiness, not order, decides.
    queue->addOperations({c, b, a}, true);
    queue->waitUntilAllOperationsAreFinished();
    // The chain leaves a single possible order. For "c done" to be in the list, the waits above
    // must cover the completion block too, not only the work of c.
    EXPECT_EQ(log.get(), (std::vector<std::string>{"a", "b", "c", "c done"}));
    EXPECT_EQ(queue->operationCount(), 0u);
    EXPECT_THROW(queue->addOperation(a), std::logic_error);  // finished
    EXPECT_THROW(queue->addOperation(std::shared_ptr<Operation>()), std::invalid_argument);
}

TEST(OperationQueue, AtMostTheMaximumRunAtOnceAndAsynchronousOperationsHoldTheirTurn) {
    auto queue = OperationQueue::make();
    // With one turn to give out, slow and later can never overlap, so any early run of later
    // shows.
    queue->setMaxConcurrentOperationCount(1);
    EXPECT_THROW(queue->setMaxConcurrentOperationCount(0), std::invalid_argument);
    auto slow = std::make_shared<ManualOperation>();
    std::atomic<bool> laterRan{false}, laterRanBeforeSlowFinished{false};
    auto later = BlockOperation::withBlock([&] {
        // Sampled inside the block, at the moment it runs, because a check made from the test
        // thread could come too late to tell the order.
        laterRanBeforeSlowFinished = !slow->isFinished();
        laterRan = true;
    });
    std::vector<std::size_t> counts;
    // Guards counts, as the changes can be announced from the queue's threads.
    std::mutex countsMutex;
    auto watch = queue->observe("operationCount", pf::ObservingOptions::New, [&](const pf::KeyValueChange& c) {
        std::lock_guard lock(countsMutex);
        counts.push_back(static_cast<std::size_t>(c.newValue.uintValue()));
    });
    queue->addOperation(slow);
    queue->addOperation(later);
    ASSERT_TRUE(slow->waitStarted());
    EXPECT_FALSE(laterRan);  // the asynchronous operation keeps the one turn until it finishes
    EXPECT_EQ(queue->operationCount(), 2u);
    // Finishing on another thread shows that the turn is given back by the announced finish, not
    // by the return of start(), which happened long before.
    std::thread([&] { slow->finish(); }).join();
    later->waitUntilFinished();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(laterRan);
    EXPECT_FALSE(laterRanBeforeSlowFinished) << "the next operation took the turn of an unfinished one";
    std::lock_guard lock(countsMutex);
    // The two additions give 1 and 2, the two finishes 1 and 0.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 1, 0}));
}

TEST(OperationQueue, SuspensionHoldsOperationsAndCancellationFinishesThemUnrun) {
    auto queue = OperationQueue::make();
    queue->setSuspended(true);
    std::atomic<int> ran{0};
    std::atomic<bool> ranWhileSuspended{false};
    const auto operation = [&] {
        // Tested at each run, since the check of ran right after adding would miss an operation
        // that started a moment later.
        if (queue->isSuspended()) ranWhileSuspended = true;
        ++ran;
    };
    auto first = queue->addOperation(operation);
    auto second = queue->addOperation(operation);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(queue->operations(), (std::vector<std::shared_ptr<Operation>>{first, second}));
    // Cancelled while still held. Once the queue resumes, it finishes without its block being
    // called, so ran ends at 1 and not 2.
    second->cancel();
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(ranWhileSuspended) << "an operation ran on a suspended queue";
    EXPECT_TRUE(second->isFinished());
    EXPECT_TRUE(second->isCancelled());

    // Cancelling everything ends operations still waiting for a dependency.
    auto blocker = std::make_shared<ManualOperation>();
    auto waiting = BlockOperation::withBlock([&] { ++ran; });
    waiting->addDependency(blocker);
    queue->addOperation(waiting);
    queue->addOperation(blocker);
    // Makes sure the cancellation meets one operation that has started and one that has not.
    ASSERT_TRUE(blocker->waitStarted());
    queue->cancelAllOperations();
    // Returns although blocker is still unfinished: cancellation frees an operation from its
    // dependencies.
    waiting->waitUntilFinished();
    EXPECT_EQ(ran, 1);
    blocker->finish();  // an asynchronous operation ends in its own time
    queue->waitUntilAllOperationsAreFinished();
}

TEST(OperationQueue, TheMainQueueRunsOnTheMainThreadWhenTheRunLoopIsPumped) {
    ASSERT_TRUE(RunLoop::isMainThread());
    auto& main = OperationQueue::main();
    EXPECT_EQ(main->maxConcurrentOperationCount(), 1);
    std::atomic<bool> onMain{false};
    std::atomic<int> ran{0};
    // The join guarantees that both operations are queued before ran is read. It is still 0
    // because nobody has pumped the main run loop.
    std::thread([&] {
        main->addOperation([&] {
            onMain = RunLoop::isMainThread();
            ++ran;
        });
        main->addOperation([&] { ++ran; });
    }).join();
    EXPECT_EQ(ran, 0);
    // Refused on the main thread, which would otherwise block the one thread that can run these
    // operations.
    EXPECT_THROW(main->waitUntilAllOperationsAreFinished(), std::logic_error);
    EXPECT_TRUE(RunLoop::main()->runUntil([&] { return ran == 2; }));
    EXPECT_TRUE(onMain);
    // ran reaches 2 inside the last block, before the queue need have counted that operation out,
    // so the loop is drained before the count is read.
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(main->operationCount(), 0u);
}

TEST(OperationQueue, NotificationBlocksRunOnTheObserversQueue) {
    auto center = pf::NotificationCenter::make();
    std::vector<std::string> seen;
    // Starts true and can only be cleared, so a single delivery on a wrong thread is enough to
    // fail.
    std::atomic<bool> onMain{true};
    auto token = center->addObserver("Warning", nullptr, OperationQueue::main(), [&](const pf::Notification& n) {
        if (!RunLoop::isMainThread()) onMain = false;
        seen.push_back(n.name() + ":" + n.userInfo()["level"].string());
    });
    std::thread([&] { center->post("Warning", nullptr, pf::Value(pf::Dictionary{{"level", "high"}})); }).join();
    EXPECT_TRUE(seen.empty());  // the post did not wait for the block
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(seen, std::vector<std::string>{"Warning:high"});
    EXPECT_TRUE(onMain);

    // A delivery still queued when the observation ends is dropped.
    center->post("Warning", nullptr, pf::Value(pf::Dictionary{{"level", "low"}}));
    // Falls between the post and the pumping of the loop, while the delivery is queued but has not
    // run.
    token.reset();
    EXPECT_TRUE(RunLoop::main()->runUntilIdle());
    EXPECT_EQ(seen.size(), 1u);

    // On a background queue, removal waits for a block in progress.
    auto background = OperationQueue::make();
    std::atomic<bool> inside{false}, leftBeforeRemoval{false};
    std::atomic<bool> entered{false};
    auto slow = center->addObserver("Slow", nullptr, background, [&](const pf::Notification&) {
        inside = true;
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // widens the window a removal must wait through
        inside = false;
    });
    center->post("Slow");
    while (!entered) std::this_thread::yield();
    slow.reset();
    // Had reset() returned early, the block would still be in its 50 ms sleep and inside would be
    // true.
    leftBeforeRemoval = !inside;
    EXPECT_TRUE(leftBeforeRemoval);
    background->waitUntilAllOperationsAreFinished();
}

TEST(OperationQueue, AnOperationBelongsToOneQueueAndIsRefusedByAnyOtherAtTheCall) {
    auto first = OperationQueue::make();
    auto second = OperationQueue::make();
    // Keeps the operation queued and unstarted, so the refusals below come from its belonging to a
    // queue and not from its having run.
    first->setSuspended(true);
    std::atomic<int> ran{0};
    auto operation = BlockOperation::withBlock([&] { ++ran; });
    first->addOperation(operation);
    EXPECT_THROW(second->addOperation(operation), std::logic_error);
    // Adding it again to its own queue is refused as well.
    EXPECT_THROW(first->addOperation(operation), std::logic_error);
    EXPECT_THROW(second->addOperations({operation}, false), std::logic_error);
    EXPECT_EQ(second->operationCount(), 0u);
    EXPECT_EQ(first->operationCount(), 1u);
    first->setSuspended(false);
    operation->waitUntilFinished();
    first->waitUntilAllOperationsAreFinished();
    second->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 1);
}

TEST(OperationQueue, AQueueReleasedBeforeItStartedAnOperationFinishesItUnrun) {
    // Declared outside the queue's scope, because the blocks refer to them after the queue is
    // gone.
    std::atomic<int> ran{0};
    std::atomic<int> completions{0};
    auto blocker = std::make_shared<ManualOperation>();  // never started: nothing will finish it
    auto waiting = BlockOperation::withBlock([&] { ++ran; });
    waiting->addDependency(blocker);
    waiting->setCompletionBlock([&] { ++completions; });
    auto held = BlockOperation::withBlock([&] { ++ran; });
    held->setCompletionBlock([&] { ++completions; });
    auto running = std::make_shared<ManualOperation>();
    {
        auto queue = OperationQueue::make();
        queue->addOperation(waiting);
        queue->addOperation(running);
        ASSERT_TRUE(running->waitStarted());
        // Comes only after running has started, so suspension holds back held alone.
        queue->setSuspended(true);
        queue->addOperation(held);
    }
    // Their waiters return: neither operation is left unfinished for ever.
    waiting->waitUntilFinished();
    held->waitUntilFinished();
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_TRUE(held->isCancelled());
    EXPECT_EQ(ran, 0);
    // The completion blocks of waiting and held both run, although their work does not.
    EXPECT_EQ(completions, 2);
    // An operation the queue had started goes on in its own time.
    EXPECT_FALSE(running->isCancelled());
    EXPECT_FALSE(running->isFinished());
    // Must work without the queue that started the operation.
    running->finish();
    running->waitUntilFinished();
}

}  // namespace
