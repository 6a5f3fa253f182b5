/*
 * Checks an executor that holds operations until execution is allowed and then runs the ready ones
 * in the order they were added. Running empties the list, whether an operation ran or was skipped,
 * while a run that is not allowed leaves the list alone. The last test covers operations that
 * register themselves with a shared executor and can also be started through their own block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MVKit/MVAssert.h"
#include "MVKit/MVForegroundOperation.h"
#include "MVKit/MVOperationsExecutor.h"

namespace {

// Stays unready for good, so the executor has to skip it on every run.
class NotReadyOperation : public pf::BlockOperation {
public:
    using pf::BlockOperation::BlockOperation;
    bool isReady() const override { return false; }
};

TEST(MVOperationsExecutor, RunsReadyOperationsOnlyWhenAllowed) {
    MVOperationsExecutor executor;
    std::vector<int> ran;
    auto first = pf::BlockOperation::withBlock([&] { ran.push_back(1); });
    auto cancelled = pf::BlockOperation::withBlock([&] { ran.push_back(2); });
    auto notReady = std::make_shared<NotReadyOperation>([&] { ran.push_back(3); });
    auto last = pf::BlockOperation::withBlock([&] { ran.push_back(4); });
    auto finished = pf::BlockOperation::withBlock([&] { ran.push_back(5); });
    // Starting it here runs its block and records a 5; the clear below removes that, so only what
    // the executor starts is counted.
    finished->start();
    ran.clear();
    cancelled->cancel();
    for (const auto& op : std::vector<std::shared_ptr<pf::Operation>>{first, cancelled, notReady, last, finished})
        executor.addOperation(op);

    executor.executeAll();  // not allowed: nothing runs, nothing is dropped
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(executor.operations().size(), 5u);

    executor.setExecutionAllowed(true);
    executor.executeAll();
    // Of the five, 2 is cancelled, 3 is not ready and 5 has already finished, which leaves 1 and 4
    // in insertion order.
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
    EXPECT_TRUE(first->isFinished());
    EXPECT_FALSE(notReady->isFinished());
    EXPECT_TRUE(executor.operations().empty());  // the skipped ones are dropped as well

    executor.addOperation(last);
    executor.removeOperation(last);
    EXPECT_TRUE(executor.operations().empty());
    EXPECT_THROW(executor.addOperation(nullptr), MVInvalidArgumentException);
}

// The running block adds to the very list being executed, so the executor must not iterate over a
// container that the addition may change.
TEST(MVOperationsExecutor, OperationsMayReenterWhileRunning) {
    MVOperationsExecutor executor;
    executor.setExecutionAllowed(true);
    auto late = pf::BlockOperation::withBlock([] {});
    auto adder = pf::BlockOperation::withBlock([&] { executor.addOperation(late); });
    executor.addOperation(adder);
    executor.executeAll();
    EXPECT_TRUE(adder->isFinished());
    EXPECT_FALSE(late->isFinished());  // added during the run: not started, and emptied with the list
    EXPECT_TRUE(executor.operations().empty());
}

TEST(MVForegroundOperation, RunsThroughItsBlockOnlyWhenAllowed) {
    MVOperationsExecutor& executor = MVForegroundOperation::executor();
    // The executor is shared beyond this test, so the flag is set explicitly first and put back at
    // the end.
    executor.setExecutionAllowed(false);
    int runs = 0;
    auto operation = MVForegroundOperation::blockOperationWithBlock([&] { ++runs; });
    auto contains = [&] {
        for (const auto& op : executor.operations())
            if (op == operation) return true;
        return false;
    };
    EXPECT_TRUE(contains());
    // Calling the block while execution is not allowed neither runs the operation nor removes it
    // from the executor; the same block works later, once the flag is on.
    auto block = operation->foregroundBlock();
    block();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(contains());

    executor.setExecutionAllowed(true);
    block();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(contains());
    executor.setExecutionAllowed(false);
}

}  // namespace
