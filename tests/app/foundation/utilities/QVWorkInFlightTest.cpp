// The work the program's end waits for: tokens made and dropped on other threads while the main
// thread waits, work that does not finish in its time named in the log, and a wait with nothing
// under way that returns at once.
#include "app/foundation/utilities/QVWorkInFlight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/CapturingLogTarget.h"

namespace {

// Work on other threads, each holding its token until the thread's work is done; the end,
// waiting on the main thread, returns once the last has gone, and what ran on the main queue for
// the work (its completions) has run too.
TEST(QVWorkInFlightTest, TheEndWaitsForTokensDroppedOnOtherThreads) {
    constexpr int kWorkers = 6;
    std::atomic<int> released{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    int completions = 0;
    for (int k = 0; k < kWorkers; ++k) {
        auto token = QVWorkInFlight::begin("saving photo " + std::to_string(k), 30);
        workers.emplace_back([token = std::move(token), &released, &go, &completions]() mutable {
            while (!go.load()) std::this_thread::yield();
            // The completion goes to the main queue before the token goes, as a share's does;
            // the work is counted done before its token goes too, so that the end, once it has
            // returned, has seen it.
            pf::DispatchQueue::main()->async([&completions] { ++completions; });
            ++released;
            token.reset();
        });
    }
    EXPECT_EQ(QVWorkInFlight::pending().size(), std::size_t(kWorkers));
    go = true;
    EXPECT_TRUE(QVWorkInFlight::finishBeforeExit());
    EXPECT_EQ(released.load(), kWorkers);
    EXPECT_TRUE(QVWorkInFlight::pending().empty());
    for (auto& worker : workers) worker.join();
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(completions, kWorkers);
}

// Work that does not end within the time its token asked for: the end gives up then, says so, and
// names the work in the log; nothing under way ends the wait at once.
TEST(QVWorkInFlightTest, WorkThatDoesNotFinishInItsTimeIsNamedInTheLog) {
    auto& log = CapturingLogTarget::shared();
    EXPECT_TRUE(QVWorkInFlight::finishBeforeExit()) << "nothing under way";
    auto stuck = QVWorkInFlight::begin("sharing 2 photos", 0.2);
    EXPECT_FALSE(QVWorkInFlight::finishBeforeExit());
    EXPECT_TRUE(log.contains("Quarvel ended before it finished sharing 2 photos")) << ::testing::PrintToString(log.lines());
    stuck.reset();
    EXPECT_TRUE(QVWorkInFlight::pending().empty());
}

}  // namespace
