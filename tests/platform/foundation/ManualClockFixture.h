#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"

namespace qvtest {

// Installs a manual clock as the shared clock for one test, so the test moves time by hand.
// The main run loop is left with nothing to do afterwards, so no block of one test runs in the next.
class ManualClockTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle()); }

    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope clockScope{clock};
};

}  // namespace qvtest
