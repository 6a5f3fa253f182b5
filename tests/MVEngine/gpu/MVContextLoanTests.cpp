#include "MVEngine/gpu/MVContextLoan.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

using namespace gputest;

namespace {

class MVContextLoanTest : public GPUTest3 {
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
    // Runs the main queue until the condition holds; a loud failure after a generous bound.
    static bool runUntil(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, 30);
    }
    std::shared_ptr<MVGPUQueue> queue;
};

std::vector<std::uint8_t> firstPixel(const std::shared_ptr<MVTexture>& texture) {
    std::vector<std::uint8_t> pixel;
    texture->mappedImageForReading([&](const cv::Mat& mapped, bool) {
        const auto* p = mapped.ptr<std::uint8_t>(0);
        pixel.assign(p, p + 4);
    });
    return pixel;
}

}  // namespace

// The work draws with objects that only the lent context can use (a framebuffer made on the
// owner's thread), on the queue's thread, while the owner goes on with a stand-in context of the
// same sharegroup; the completion finds the context current on the owner's thread again.
TEST_F(MVContextLoanTest, TheWorkUsesTheOwnersContextOnTheQueuesThreadAndTheOwnerGetsItBack) {
    auto texture = MVTexture::byteRGBATextureWithSize(cv::Size2d(8, 8));
    auto framebuffer = MVFbo::fboWithTexture(texture);
    std::thread::id workThread;
    std::shared_ptr<MVGLContext> currentInWork;
    std::atomic<bool> lentDuringWork{false};
    std::optional<pf::Status> completed;
    int returnedNotices = 0;
    auto returned = pf::NotificationCenter::defaultCenter()->addObserver(
        MVGLContextReturnedNotification, context, [&](const pf::Notification&) { ++returnedNotices; });

    auto loan = MVContextLoan::lend(
        queue,
        [&] {
            workThread = std::this_thread::get_id();
            currentInWork = MVGLContext::currentContext();
            lentDuringWork = MVContextLoan::isContextLent(*context);
            framebuffer->bindAndDraw([&] { framebuffer->clearWithColor(MVVector4{1, 0, 0, 1}); });
        },
        [&](const pf::Status& status) {
            completed = status;
            EXPECT_EQ(MVGLContext::currentContext(), context) << "the context is back before the completion runs";
        });
    // The owner's thread has a context of the sharegroup meanwhile, not the lent one.
    auto standIn = MVGLContext::currentContext();
    ASSERT_TRUE(standIn);
    EXPECT_NE(standIn, context);
    EXPECT_EQ(standIn->sharegroup(), context->sharegroup());
    EXPECT_TRUE(loan->isOutstanding());

    ASSERT_TRUE(runUntil([&] { return completed.has_value(); })) << "the completion never ran";
    EXPECT_TRUE(completed->ok());
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(currentInWork, context);
    EXPECT_TRUE(lentDuringWork.load());
    EXPECT_FALSE(MVContextLoan::isContextLent(*context));
    EXPECT_FALSE(loan->isOutstanding());
    EXPECT_EQ(returnedNotices, 1);
    EXPECT_EQ(MVGLContext::currentContext(), context);
    EXPECT_EQ(firstPixel(texture), (std::vector<std::uint8_t>{255, 0, 0, 255})) << "the work's drawing is finished";
}

TEST_F(MVContextLoanTest, AnExceptionOfTheWorkBecomesTheCompletionsErrorAndTheContextComesBack) {
    struct Case {
        const char* name;
        std::function<void()> work;
        std::string cause;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("out of pixels"); }, "out of pixels"},
        {"anything else", [] { throw 42; }, "an unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<pf::Status> completed;
        auto loan = MVContextLoan::lend(queue, c.work, [&](const pf::Status& status) { completed = status; });
        ASSERT_TRUE(runUntil([&] { return completed.has_value(); }));
        ASSERT_FALSE(completed->ok());
        EXPECT_NE(completed->error().localizedDescription().find(c.cause), std::string::npos)
            << completed->error().localizedDescription();
        EXPECT_EQ(MVGLContext::currentContext(), context);
        EXPECT_FALSE(MVContextLoan::isContextLent(*context));
    }
}

// An owner that goes drains its loan: work not started never runs (the queue is held back here),
// work that runs is waited for; either way the context is current again at once and the
// completion never comes.
TEST_F(MVContextLoanTest, DrainingCancelsWorkNotStartedAndWaitsForWorkThatRuns) {
    std::atomic<bool> ran{false};
    bool completedAfterDrain = false;
    {
        queue->pauseWhileBlocking();
        auto loan = MVContextLoan::lend(queue, [&] { ran = true; }, [&](const pf::Status&) { completedAfterDrain = true; });
        loan->drain();
        EXPECT_EQ(MVGLContext::currentContext(), context);
        EXPECT_FALSE(MVContextLoan::isContextLent(*context));
        queue->resume();
        queue->runSyncIfNotPaused([] {});
    }
    EXPECT_FALSE(ran.load()) << "work drained before it started runs anyway";

    std::promise<void> started, release;
    auto releaseFuture = release.get_future().share();
    std::atomic<bool> finished{false};
    {
        auto loan = MVContextLoan::lend(
            queue,
            [&] {
                started.set_value();
                releaseFuture.wait();
                finished = true;
            },
            [&](const pf::Status&) { completedAfterDrain = true; });
        started.get_future().wait();
        std::thread releaser([&] { release.set_value(); });
        // The loan goes with its owner: the destructor drains.
        loan.reset();
        EXPECT_TRUE(finished.load()) << "the owner went while the work still ran";
        releaser.join();
    }
    EXPECT_EQ(MVGLContext::currentContext(), context);
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(completedAfterDrain) << "a drained loan's completion ran";
}
