#include "app/foundation/utilities/QVTurnByTurnRelease.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "platform/foundation/RunLoop.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace QVTurnByTurnReleaseTest_ {

// Writes its name to the log as it goes, and when.
struct Logged {
    Logged(std::vector<std::string>& log, std::string name, std::vector<std::chrono::steady_clock::time_point>& times)
        : log(log), name(std::move(name)), times(times) {}
    ~Logged() {
        log.push_back(name);
        times.push_back(std::chrono::steady_clock::now());
    }
    std::vector<std::string>& log;
    std::string name;
    std::vector<std::chrono::steady_clock::time_point>& times;
};

class QVTurnByTurnReleaseTest : public ::testing::Test {
protected:
    void SetUp() override { pf::RunLoop::declareMainThread(); }
    void TearDown() override { EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle()); }
    std::shared_ptr<void> logged(const std::string& name) {
        return std::make_shared<Logged>(log, name, times);
    }
    static bool runUntilDone() {
        return pf::RunLoop::main()->runUntil([] { return QVTurnByTurnRelease::pendingCount() == 0; }, 10);
    }
    std::vector<std::string> log;
    std::vector<std::chrono::steady_clock::time_point> times;
};

TEST_F(QVTurnByTurnReleaseTest, ObjectsGoOneAtATimeInOrderAndBlocksRunAfterWhatCameBefore) {
    const auto handedOver = std::chrono::steady_clock::now();
    QVTurnByTurnRelease::release({logged("processor"), nullptr, logged("texture")});
    QVTurnByTurnRelease::afterReleases([&] {
        log.push_back("reserve");
        times.push_back(std::chrono::steady_clock::now());
    });
    QVTurnByTurnRelease::release({logged("view")});
    // Nothing goes in the turn that hands them over, nor in the passes right after it.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(QVTurnByTurnRelease::pendingCount(), 4u);
    pf::RunLoop::main()->runOnce();
    EXPECT_TRUE(log.empty());

    ASSERT_TRUE(runUntilDone());
    EXPECT_EQ(log, (std::vector<std::string>{"processor", "texture", "reserve", "view"}));
    // A frame's time (less a little for the timer's slack) before the first and between any two.
    ASSERT_EQ(times.size(), 4u);
    auto previous = handedOver;
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_GE(std::chrono::duration<double>(times[i] - previous).count(), 0.012) << log[i];
        previous = times[i];
    }
}

TEST_F(QVTurnByTurnReleaseTest, ABlockThatThrowsLeavesTheRestTheirTurns) {
    QVTurnByTurnRelease::afterReleases([] { throw std::runtime_error("storage could not be reserved"); });
    QVTurnByTurnRelease::release({logged("mask")});
    QVTurnByTurnRelease::afterReleases([&] { log.push_back("after"); });
    EXPECT_TRUE(runUntilDone());
    EXPECT_EQ(log, (std::vector<std::string>{"mask", "after"}));
}

// A screen's objects may be of the context the next screen has lent to the GPU queue (it makes
// its first picture there): they wait until it is back, and go then.
class QVTurnByTurnReleaseWhileLentTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        pf::RunLoop::declareMainThread();
        queue = MVGPUQueue::make(context);
    }
    void TearDown() override {
        queue.reset();
        GPUTest3::TearDown();
    }
    std::shared_ptr<MVGPUQueue> queue;
};

TEST_F(QVTurnByTurnReleaseWhileLentTest, NothingGoesWhileAContextIsLent) {
    std::vector<std::string> log;
    std::vector<std::chrono::steady_clock::time_point> times;
    std::optional<gputest::HeldGPUQueue> held(queue);
    bool completed = false;
    auto loan = MVContextLoan::lend(queue, [] {}, [&](const pf::Status&) { completed = true; });
    ASSERT_TRUE(MVContextLoan::isAnyContextLent());
    QVTurnByTurnRelease::release({std::make_shared<Logged>(log, "view", times)});
    QVTurnByTurnRelease::afterReleases([&] { log.push_back("after"); });
    // Passes of the loop for a while: the loan is out all along.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(log.empty()) << "released while the context was lent";
    EXPECT_EQ(QVTurnByTurnRelease::pendingCount(), 2u);

    held.reset();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return QVTurnByTurnRelease::pendingCount() == 0; }, 30));
    EXPECT_TRUE(completed);
    EXPECT_FALSE(MVContextLoan::isAnyContextLent());
    EXPECT_EQ(log, (std::vector<std::string>{"view", "after"}));
}

}  // namespace QVTurnByTurnReleaseTest_
}  // namespace
