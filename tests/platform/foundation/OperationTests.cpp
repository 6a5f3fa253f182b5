/*
 * Drives operations by hand with start(), without a queue, to pin down their life cycle: ready,
 * executing, finished, completion block. Since start() runs the blocks on the calling thread,
 * plain ints and vectors can record what happened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Operation.h"

namespace {

using pf::KeyValueChange;
using pf::ObservingOptions;

TEST(Operation, CancelledOperationFinishesWithoutRunning) {
    int runs = 0;
    auto operation = pf::BlockOperation::withBlock([&] { ++runs; });
    // Adds 10 where the first block adds 1, so the total tells which blocks ran: 0 for none, 11
    // for each once.
    operation->addExecutionBlock([&] { runs += 10; });
    operation->cancel();
    operation->start();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(operation->isFinished());
    // An operation starts only once, even if it was cancelled and its blocks never ran.
    EXPECT_THROW(operation->start(), std::logic_error);

    auto both = pf::BlockOperation::withBlock([&] { ++runs; });
    both->addExecutionBlock([&] { runs += 10; });
    both->start();
    EXPECT_EQ(runs, 11);
    // Work can no longer be added after the finish, as nothing would run it.
    EXPECT_THROW(both->addExecutionBlock([] {}), std::logic_error);
}

TEST(Operation, StatesAreAnnouncedAndTheCompletionBlockRunsOnceAfterTheFinish) {
    std::vector<std::string> events;
    auto operation = pf::BlockOperation::withBlock([&] { events.push_back("work"); });
    // Keeps the observations for the whole run.
    std::vector<pf::Observation> watches;
    for (const char* key : {"isExecuting", "isFinished"})
        watches.push_back(operation->observe(key, ObservingOptions::New, [&, key](const KeyValueChange& c) {
            events.push_back(std::string(key) + "=" + (c.newValue.boolValue() ? "1" : "0"));
        }));
    operation->setCompletionBlock([&] { events.push_back("completion"); });
    operation->start();
    // The completion block runs with the announcement of the finish (before or after the other
    // observers of "isFinished" hear of it), never before.
    ASSERT_EQ(events.size(), 5u);
    // Only these three have a fixed order; the last two events may come either way round.
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"isExecuting=1", "work", "isExecuting=0"}));
    EXPECT_TRUE((events[3] == "isFinished=1" && events[4] == "completion") ||
                (events[3] == "completion" && events[4] == "isFinished=1"));
    EXPECT_FALSE(operation->completionBlock());  // run once, then released
    operation->waitUntilFinished();               // returns at once
}

TEST(Operation, DependenciesDecideReadiness) {
    auto first = pf::BlockOperation::withBlock([] {});
    auto second = pf::BlockOperation::withBlock([] {});
    auto last = pf::BlockOperation::withBlock([] {});
    last->addDependency(first);
    last->addDependency(second);
    last->addDependency(first);  // once only
    EXPECT_EQ(last->dependencies().size(), 2u);
    EXPECT_THROW(last->addDependency(last), std::invalid_argument);
    int readinessTold = 0;
    // Registered after the dependencies were added, so only their finishes are counted.
    auto watch = last->observe("isReady", ObservingOptions::None, [&](const KeyValueChange&) { ++readinessTold; });

    EXPECT_FALSE(last->isReady());
    EXPECT_THROW(last->start(), std::logic_error);  // not ready
    first->start();
    EXPECT_FALSE(last->isReady());
    // The join makes the other thread's increment of readinessTold visible here.
    std::thread([&] { second->start(); }).join();
    EXPECT_TRUE(last->isReady());
    // Each finish is announced, including the first one, which left the operation unready.
    EXPECT_EQ(readinessTold, 2);
    last->start();
    EXPECT_TRUE(last->isFinished());

    // Removing the unfinished dependency makes an operation ready; cancelling does too.
    auto blocker = pf::BlockOperation::withBlock([] {});
    auto waiting = pf::BlockOperation::withBlock([] {});
    waiting->addDependency(blocker);
    EXPECT_FALSE(waiting->isReady());
    waiting->removeDependency(blocker);
    EXPECT_TRUE(waiting->isReady());
    auto cancelled = pf::BlockOperation::withBlock([] {});
    cancelled->addDependency(blocker);
    // blocker never starts, so cancellation alone makes this one ready.
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isReady());
}

}  // namespace
