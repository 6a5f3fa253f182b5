#include <gtest/gtest.h>

#include "platform/foundation/ThreadPool.h"

// Every test binary's entry: the tests' background work has ended before statics it may still
// use are destroyed, so a binary never exits with work in flight.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (!pf::ThreadPool::shared().shutDown()) return status == 0 ? 1 : status;
    return status;
}
