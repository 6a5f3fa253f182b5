/*
 * Checks a GPU queue that runs blocks one after another on its own GL context, which shares
 * textures with the context of the thread that asked for it. Work goes in through an asynchronous
 * call, whose completion and failure blocks go to a callback queue, or a synchronous one, which
 * reports on the calling thread and returns false while the queue is paused. The tests force each
 * interleaving with promises and with waits on the queue's pause state, not with sleeps. A test
 * that holds a block open must release it before it can leave, or its helper threads could never
 * finish.
 */
#include "MVEngine/gpu/MVGPUQueue.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "platform/foundation/DispatchGroup.h"
#include "platform/runtime/Injector.h"
#include "tests/support/CapturingLogTarget.h"

using namespace gputest;
using namespace std::chrono_literals;

namespace {

// How long a test waits for the queue to reach a state before it fails.
constexpr auto kStateTimeout = 10s;

// Sends completions and failures to a serial queue of the test's own, so that a test can wait for
// them from its thread. A queue made without these settings reports the main queue for
// completions.
class MVGPUQueueTest : public GPUTest {
protected:
    void SetUp() override {
        GPUTest::SetUp();
        queue = MVGPUQueue::make(context);
        callbacks = pf::DispatchQueue::makeSerial("test callbacks");
        queue->setCompletionQueue(callbacks);
        queue->setFailureQueue(callbacks);
    }
    void TearDown() override {
        // Drops the fixture's reference before the base class tears down the context the queue was
        // made from.
        queue.reset();
        GPUTest::TearDown();
    }
    // Waits until everything submitted so far, and the callbacks it sent, has run.
    void drain() {
        // The order matters. The empty block runs behind the submitted ones, so their callbacks
        // have been sent by the time it returns, and the second wait then runs behind those
        // callbacks. Swapped, a callback sent between the two waits would be missed. The queue
        // must not be paused here: the first call would return false without waiting.
        queue->runSyncIfNotPaused([] {});
        callbacks->sync([] {});
    }
    std::shared_ptr<MVGPUQueue> queue;
    std::shared_ptr<pf::DispatchQueue> callbacks;
};
INSTANTIATE_GPU_TEST(MVGPUQueueTest);

TEST_P(MVGPUQueueTest, BlocksRunInOrderOneAtATimeOnTheQueuesContext) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> completions{0};
    for (int i = 0; i < 4; ++i)
        queue->runAsync(
            [&, i] {
                // fetch_add returns the count before the addition: 0 for a block running alone, 1
                // for one that enters while another is still inside.
                if (running.fetch_add(1) != 0) overlapped = true;
                EXPECT_EQ(MVGLContext::currentContext(), queue->context());
                std::this_thread::sleep_for(5ms);  // widens the window an overlapping block would fall in
                // A plain vector is enough because the blocks run one at a time, and the test
                // reads it only after drain().
                order.push_back(i);
                running.fetch_sub(1);
            },
            [&] { ++completions; });
    drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(completions.load(), 4);
    EXPECT_EQ(queue->context()->sharegroup(), context->sharegroup());
    EXPECT_EQ(MVGPUQueue::make()->completionQueue(), pf::DispatchQueue::main());
}

TEST_P(MVGPUQueueTest, GLFailuresReachTheFailureBlockAndThenTheHandler) {
    std::atomic<bool> completed{false};
    // A promise takes one value and throws on a second, so these also require that each error is
    // reported once.
    std::promise<pf::Error> failed, handled;
    queue->setErrorHandler([&](const pf::Error& error) { handled.set_value(error); });
    queue->runAsync([] { MVGLException::raise(kMVGLFboCreationFailedException, "no framebuffer"); },
                    [&] { completed = true; },
                    [&](const pf::Error& error) {
                        failed.set_value(error);
                        // False passes the error on to the handler. The synchronous runs below
                        // return true, which ends the matter there and leaves handlerCalls at 0.
                        return false;
                    });
    pf::Error error = failed.get_future().get();
    EXPECT_EQ(error.domain(), MVGLExceptionErrorDomain());
    EXPECT_EQ(error.userInfo()["Exception Name"], pf::Value("Fbo Creation Failed Exception"));
    EXPECT_EQ(error.userInfo()["Exception Reason"], pf::Value("no framebuffer"));
    EXPECT_EQ(handled.get_future().get(), error);
    // A completion sent by mistake would have run by the end of this wait, so the flag can be
    // trusted to be final.
    drain();
    EXPECT_FALSE(completed.load());

    // Synchronous failures are reported on the calling thread, and the run still counts as run.
    int failures = 0, handlerCalls = 0;
    // The first handler fills a promise that already has its value, so it must be replaced before
    // another error reaches it.
    queue->setErrorHandler([&](const pf::Error&) { ++handlerCalls; });
    EXPECT_TRUE(queue->runSyncIfNotPaused([] { MVGLCheck("nothing failed"); },
                                          [&](const pf::Error&) {
                                              ++failures;
                                              return true;
                                          }));
    EXPECT_EQ(failures + handlerCalls, 0);
    std::thread::id caller = std::this_thread::get_id();
    EXPECT_TRUE(queue->runSyncIfNotPaused([] { MVGLException::raise(kMVGLFboInvalidAttachmentException, "bad"); },
                                          [&](const pf::Error&) {
                                              EXPECT_EQ(std::this_thread::get_id(), caller);
                                              ++failures;
                                              return true;
                                          }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(handlerCalls, 0);
    // With no failure block the error goes straight to the handler, which takes handlerCalls from
    // 0 to 1.
    EXPECT_TRUE(queue->runSyncIfNotPaused([] { MVGLException::raise(kMVGLFboInvalidAttachmentException, "bad"); }));
    EXPECT_EQ(handlerCalls, 1);
    // Other exceptions pass through, and the queue's context is not left behind.
    EXPECT_THROW(queue->runSyncIfNotPaused([] { throw std::runtime_error("not GL"); }), std::runtime_error);
    // A null block is refused in the call itself, so the exception reaches the submitter and not a
    // failure block.
    EXPECT_THROW(queue->runAsync(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(queue->runSyncIfNotPaused(nullptr), MVInvalidArgumentException);

    // With neither a failure block nor a handler the error goes to the log.
    queue->setErrorHandler(nullptr);
    CapturingLogTarget& log = CapturingLogTarget::shared();
    queue->runSyncIfNotPaused([] { MVGLException::raise(kMVGLFboInvalidAttachmentException, "unheard"); });
    bool logged = false;
    for (const std::string& line : log.lines())
        logged = logged || line.find("nothing handled the error") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_P(MVGPUQueueTest, PausingWaitsForTheRunningBlockAndHoldsTheRest) {
    std::atomic<bool> longBlockDone{false}, laterRan{false}, laterRanWhilePaused{false};
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    queue->runAsync([&, released] {
        started.set_value();
        released.wait();
        longBlockDone = true;
    });
    // The block must be running, not just queued, before the pause begins; a queued one could be
    // held back by the pause.
    started.get_future().wait();
    // Pausing blocks until the running block ends, and this thread is the one that has to release
    // that block, so the pause needs a thread of its own.
    auto pausing = std::async(std::launch::async, [&] { queue->pauseWhileBlocking(); });
    // The pause has begun while the block still runs: it must wait for it.
    const bool pauseBegan =
        queue->waitForPauseState([](const MVGPUQueue::PauseState& s) { return s.pausing; }, kStateTimeout);
    EXPECT_EQ(pausing.wait_for(0s), std::future_status::timeout) << "the pause returned before the running block ended";
    // Must come before the first ASSERT. A failed ASSERT returns from the test, and the destructor
    // of a future from std::async waits for its task: the pause would then wait for a block nobody
    // releases.
    release.set_value();
    ASSERT_TRUE(pauseBegan);
    ASSERT_EQ(pausing.wait_for(kStateTimeout), std::future_status::ready);
    // Rethrows here whatever the pause may have thrown on its own thread.
    pausing.get();
    EXPECT_TRUE(longBlockDone.load());
    EXPECT_TRUE(queue->isPaused());
    // A block submitted now runs only after the resume: whenever it runs, it must find the queue
    // running again.
    queue->runAsync([&] {
        laterRanWhilePaused = queue->isPaused();
        laterRan = true;
    });
    // The refused block is dropped, not kept for later: were it to run after the resume,
    // ADD_FAILURE would still fail the test.
    EXPECT_FALSE(queue->runSyncIfNotPaused([&] { ADD_FAILURE() << "ran while paused"; }));
    EXPECT_FALSE(laterRan.load());
    // Pauses do not add up: after this second one, a single resume sets the queue running.
    queue->pauseWhileBlocking();
    queue->resume();
    EXPECT_FALSE(queue->isPaused());
    // This run waits behind the block submitted during the pause, so laterRan is settled once it
    // returns.
    EXPECT_TRUE(queue->runSyncIfNotPaused([] {}));
    EXPECT_TRUE(laterRan.load());
    EXPECT_FALSE(laterRanWhilePaused.load()) << "a block submitted while paused ran before the resume";
    queue->resume();  // not paused: nothing happens

    // A paused queue goes away without trouble.
    auto paused = MVGPUQueue::make(context);
    paused->pauseWhileBlocking();
    paused.reset();
}

TEST_P(MVGPUQueueTest, PausingLetsSynchronousRunsAdmittedBeforeItFinish) {
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    queue->runAsync([&, released] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();
    // Admitted while the queue is busy and not paused: it waits behind the running block.
    std::atomic<bool> syncRan{false};
    auto caller = std::async(std::launch::async, [&] { return queue->runSyncIfNotPaused([&] { syncRan = true; }); });
    const bool admitted = queue->waitForPauseState(
        [](const MVGPUQueue::PauseState& s) { return s.admittedSyncRuns == 1; }, kStateTimeout);
    // An EXPECT, because leaving the test here would wait forever on the caller's future while the
    // first block is still unreleased.
    EXPECT_TRUE(admitted);
    auto pausing = std::async(std::launch::async, [&] { queue->pauseWhileBlocking(); });
    // The pause waits for the admitted run, which waits behind the running block.
    const bool pauseBegan = admitted && queue->waitForPauseState(
        [](const MVGPUQueue::PauseState& s) { return s.pausing && s.admittedSyncRuns == 1; }, kStateTimeout);
    EXPECT_TRUE(pauseBegan);
    EXPECT_FALSE(syncRan.load());
    release.set_value();
    // The release sets off a chain: the first block ends, the admitted run follows, and then the
    // pause can complete.
    ASSERT_EQ(pausing.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(queue->isPaused());
    // The caller is not held through the pause: its block ran before the queue stopped.
    bool returned = caller.wait_for(2s) == std::future_status::ready;
    EXPECT_TRUE(returned) << "a synchronous run admitted before the pause waits for the whole pause";
    EXPECT_TRUE(syncRan.load());
    // Resuming before the wait lets a caller that was wrongly held through the pause finish too,
    // so the test fails and does not hang.
    queue->resume();
    caller.wait();
    if (returned) {
        EXPECT_TRUE(caller.get());
    }
}

TEST_P(MVGPUQueueTest, PausingFromInsideABlockIsRefusedAndChangesNothing) {
    bool threw = false;
    EXPECT_TRUE(queue->runSyncIfNotPaused([&] {
        try {
            // A pause waits for the running block, which here is the one asking, so the wait could
            // never end. The queue throws instead.
            queue->pauseWhileBlocking();
        } catch (const MVException&) {
            threw = true;
        }
    }));
    EXPECT_TRUE(threw);
    EXPECT_FALSE(queue->isPaused());
    std::atomic<bool> asyncRan{false};
    queue->runAsync([&] { asyncRan = true; });
    // Doubles as the wait for the asynchronous block ahead of it; had the refused pause left a
    // trace, this would return false.
    EXPECT_TRUE(queue->runSyncIfNotPaused([] {}));
    EXPECT_TRUE(asyncRan.load());
    // The queue still pauses and resumes.
    queue->pauseWhileBlocking();
    EXPECT_TRUE(queue->isPaused());
    queue->resume();
    EXPECT_TRUE(queue->runSyncIfNotPaused([] {}));
}

TEST_P(MVGPUQueueTest, NestedRunsRunAtOnceAndKeepTheOuterContext) {
    std::vector<std::string> steps;
    std::atomic<bool> completed{false};
    queue->runSyncIfNotPaused([&] {
        steps.push_back("outer");
        // Called from inside a block, runAsync runs its block before returning, which is why
        // "nested async" comes before "nested sync" below.
        queue->runAsync(
            [&] {
                steps.push_back("nested async");
                EXPECT_EQ(MVGLContext::currentContext(), queue->context());
            },
            [&] { completed = true; });
        // Leaving a nested run must not put the caller's context back yet, as the outer block
        // still has GL work to do.
        EXPECT_EQ(MVGLContext::currentContext(), queue->context());
        queue->runSyncIfNotPaused([&] { steps.push_back("nested sync"); });
        EXPECT_EQ(MVGLContext::currentContext(), queue->context());
        steps.push_back("outer again");
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"outer", "nested async", "nested sync", "outer again"}));
    callbacks->sync([] {});  // the completion was sent when the nested block ran
    EXPECT_TRUE(completed.load());
    // The caller's own context is still current.
    EXPECT_EQ(MVGLContext::currentContext(), context);
}

TEST_P(MVGPUQueueTest, NoLockIsHeldWhileWaitingForABlock) {
    // A block submits work while this thread waits for it, and while a pause waits for it.
    std::atomic<int> submitted{0};
    // The helper thread is joined inside the block, so if the waiting call held a lock that
    // runAsync needs, neither could go on and the test would hang.
    queue->runSyncIfNotPaused([&] { std::thread([&] { queue->runAsync([&] { ++submitted; }); }).join(); });
    std::promise<void> started;
    std::promise<void> release;
    queue->runAsync([&] {
        started.set_value();
        release.get_future().wait();
        std::thread([&] { queue->runAsync([&] { ++submitted; }); }).join();
    });
    started.get_future().wait();
    std::thread pauser([&] { queue->pauseWhileBlocking(); });
    const bool pauseBegan =
        queue->waitForPauseState([](const MVGPUQueue::PauseState& s) { return s.pausing; }, kStateTimeout);
    release.set_value();
    // No ASSERT before the join: destroying a std::thread that is still joinable ends the process.
    EXPECT_TRUE(pauseBegan);
    pauser.join();
    EXPECT_TRUE(queue->isPaused());
    // Needed before drain(), which does not wait on a paused queue; the second submission might
    // not have run yet and the count could fall short of 2.
    queue->resume();
    drain();
    EXPECT_EQ(submitted.load(), 2);
}

TEST_P(MVGPUQueueTest, WorkFromSeveralThreadsKeepsEachCallersContext) {
    // Each thread draws on the queue into a texture of the shared group and reads it back on its
    // own context afterwards.
    constexpr int kThreads = 4, kRuns = 5;
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A GL context can be current on one thread at a time, so each thread gets its own, in
            // the shared group so that the queue sees its texture.
            auto own = makeContext(GetParam(), context->sharegroup());
            MVGLContext::setCurrentContext(own);
            auto texture = MVMMTexture::make({8, 8}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
            for (int run = 0; run < kRuns; ++run) {
                // Shades a byte holds exactly.
                int level = 10 * (t * kRuns + run + 1);
                // Levels differ in every run, from 10 (t 0, run 0) to 200 (t 3, run 4), so a pixel
                // from another run shows up. Level 10 is cleared as 10/255 and reads back as 10.
                float shade = static_cast<float>(level) / 255.0f;
                queue->runSyncIfNotPaused([&] {
                    // The pool is asked for inside the block, where the queue's context is
                    // current, because GL does not share framebuffer objects between contexts.
                    MVFboPool::currentPool()->fboWithTexture(texture)->clearWithColor({shade, 0, 0, 1});
                });
                if (MVGLContext::currentContext() != own) ++mismatches;
                if (texture->image().at<cv::Vec4b>(7, 7)[0] != level) ++mismatches;
            }
            MVGLContext::setCurrentContext(nullptr);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(MVGLContext::currentContext(), context);
}

TEST_P(MVGPUQueueTest, TheInjectorHandsOutOneQueueOverTheRequestingThreadsContext) {
    pf::Injector injector;
    auto injected = injector.get<MVGPUQueue>();
    ASSERT_TRUE(injected);
    EXPECT_EQ(injector.get<MVGPUQueue>(), injected);
    // The first queue is still alive, so a second one cannot reuse its address, and different
    // pointers do mean different queues.
    EXPECT_NE(pf::Injector().get<MVGPUQueue>(), injected) << "one queue per injector";
    EXPECT_EQ(injected->context()->sharegroup(), context->sharegroup());
    EXPECT_EQ(MVGLContext::currentContext(), context);

    // A texture filled on this thread's context is read on the queue's.
    cv::Mat pixels = randomImage(CV_8UC4, {5, 3});
    auto texture = MVMMTexture::makeWithImage(pixels);
    auto copy = MVTexture::textureWithPropertiesOf(*texture);
    // Starts the copy from zeros, so pixels that match afterwards must have come from the clone on
    // the queue.
    copy->clearWithColor({0, 0, 0, 0});
    EXPECT_TRUE(injected->runSyncIfNotPaused([&] {
        EXPECT_EQ(MVGLContext::currentContext(), injected->context());
        texture->cloneTo(copy);
    }));
    EXPECT_TRUE(sameImages(copy->image(), pixels));
}

}  // namespace
