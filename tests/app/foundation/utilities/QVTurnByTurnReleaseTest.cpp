#include "app/foundation/utilities/QVTurnByTurnRelease.h"

#include <gtest/gtest.h>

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

// Writes its name to the log as it goes.
struct Logged {
    Logged(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~Logged() { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

class QVTurnByTurnReleaseTest : public ::testing::Test {
protected:
    void SetUp() override { pf::RunLoop::declareMainThread(); }
    void TearDown() override { EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle()); }
    std::shared_ptr<void> logged(const std::string& name) { return std::make_shared<Logged>(log, name); }
    // Passes of the main loop, each with what was logged by its end.
    std::vector<std::vector<std::string>> passesUntilDone() {
        std::vector<std::vector<std::string>> passes;
        for (int i = 0; i < 50 && QVTurnByTurnRelease::pendingCount() > 0; ++i) {
            pf::RunLoop::main()->runOnce();
            passes.push_back(log);
        }
        return passes;
    }
    std::vector<std::string> log;
};

TEST_F(QVTurnByTurnReleaseTest, ObjectsGoOneATurnInOrderAndBlocksRunAfterWhatCameBefore) {
    QVTurnByTurnRelease::release({logged("processor"), nullptr, logged("texture")});
    QVTurnByTurnRelease::afterReleases([&] { log.push_back("reserve"); });
    QVTurnByTurnRelease::release({logged("view")});
    // Nothing goes in the turn that hands them over.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(QVTurnByTurnRelease::pendingCount(), 4u);

    const auto passes = passesUntilDone();
    ASSERT_EQ(QVTurnByTurnRelease::pendingCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"processor", "texture", "reserve", "view"}));
    // No pass let go of two.
    for (std::size_t i = 1; i < passes.size(); ++i) EXPECT_LE(passes[i].size(), passes[i - 1].size() + 1) << i;
    EXPECT_LE(passes.front().size(), 1u);
}

TEST_F(QVTurnByTurnReleaseTest, ABlockThatThrowsLeavesTheRestTheirTurns) {
    QVTurnByTurnRelease::afterReleases([] { throw std::runtime_error("storage could not be reserved"); });
    QVTurnByTurnRelease::release({logged("mask")});
    QVTurnByTurnRelease::afterReleases([&] { log.push_back("after"); });
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([] { return QVTurnByTurnRelease::pendingCount() == 0; }));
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
    std::optional<gputest::HeldGPUQueue> held(queue);
    bool completed = false;
    auto loan = MVContextLoan::lend(queue, [] {}, [&](const pf::Status&) { completed = true; });
    ASSERT_TRUE(MVContextLoan::isAnyContextLent());
    QVTurnByTurnRelease::release({std::make_shared<Logged>(log, "view")});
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
