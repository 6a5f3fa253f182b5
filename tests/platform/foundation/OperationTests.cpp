#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/foundation/Operation.h"

namespace {

TEST(Operation, CancelledOperationFinishesWithoutRunning) {
    int runs = 0;
    auto operation = pf::BlockOperation::withBlock([&] { ++runs; });
    operation->addExecutionBlock([&] { runs += 10; });
    operation->cancel();
    operation->start();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_THROW(operation->start(), std::logic_error);

    auto both = pf::BlockOperation::withBlock([&] { ++runs; });
    both->addExecutionBlock([&] { runs += 10; });
    both->start();
    EXPECT_EQ(runs, 11);
    EXPECT_THROW(both->addExecutionBlock([] {}), std::logic_error);
}

}  // namespace
