#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class MVGLContext;

namespace pf {
class DispatchGroup;
}

// Runs GPU work in the background, one block at a time, on a context of its own in the sharegroup
// of the context it was made with. Every block is submitted to a low-priority serial queue that runs
// on a high-priority serial one, which pausing holds back. GL failures (MVGLException) inside a
// block become errors for the failure block or else the error handler; other exceptions pass on.
//
// A block run from inside a block of the queue runs at once on that thread, and the context that
// was current there before is current again afterwards. No lock of the queue is held while a
// caller waits for a block, so a block may submit work while another thread waits for it.
//
// The injector hands out one queue per injector: the class registers itself as a shared instance,
// made over the current context of the thread that first asks for it.
class MVGPUQueue : public pf::Object {
    PF_CLASS(MVGPUQueue, pf::Object)
public:
    using WorkBlock = std::function<void()>;
    using CompletionBlock = std::function<void()>;
    // Answers whether it handled the error.
    using FailureBlock = std::function<bool(const pf::Error&)>;
    using ErrorHandler = std::function<void(const pf::Error&)>;

    // One queue per process, over the calling thread's current context when first asked.
    static std::shared_ptr<MVGPUQueue> sharedQueue();
    // A queue whose context shares the given context's sharegroup (a new sharegroup without one).
    static std::shared_ptr<MVGPUQueue> make(const std::shared_ptr<MVGLContext>& sharedContext = nullptr);
    // The injector's queue when it can take work for the calling thread's current context now:
    // its context shares the current context's group (another group's queue cannot see its
    // textures), it is not paused (it would hold the work back), and the caller is not one of its
    // own blocks. Null otherwise, and without a current context.
    static std::shared_ptr<MVGPUQueue> injectedQueueForCurrentSharegroup();
    // A queue over the calling thread's current context, as the injector makes it.
    MVGPUQueue();
    explicit MVGPUQueue(const std::shared_ptr<MVGLContext>& sharedContext);
    ~MVGPUQueue() override;

    // Runs the block later; the completion goes to the completion queue, a failure to the failure
    // queue.
    void runAsync(const WorkBlock& block, const CompletionBlock& completion = nullptr,
                  const FailureBlock& failure = nullptr);
    // Runs the block and waits for it, unless the queue is paused (false, nothing runs). A failure is
    // reported on the calling thread; the answer is true whether or not the block failed.
    bool runSyncIfNotPaused(const WorkBlock& block, const FailureBlock& failure = nullptr);

    // Holds back every block after the one running now, and returns once that one has finished.
    // Synchronous runs admitted before the pause run first (their callers are waiting); none is
    // admitted from then on. Called from inside a block of the queue it fails an assertion and
    // changes nothing; a pause that fails leaves the queue running.
    void pauseWhileBlocking();
    void resume();
    bool isPaused() const;

    // The pause state as the queue's lock sees it: synchronous runs admitted and not yet finished,
    // a pause under way (waiting for them or for the running block), the queue paused.
    struct PauseState {
        int admittedSyncRuns = 0;
        bool pausing = false;
        bool paused = false;
    };
    PauseState pauseState() const;
    // Waits until the pause state satisfies `condition`, checked at each change of it, for at most
    // `timeout`; false when it timed out. Lets a caller act once another thread has reached a
    // given point (admitted, pausing) without guessing at timing.
    bool waitForPauseState(const std::function<bool(const PauseState&)>& condition,
                           std::chrono::milliseconds timeout) const;

    ErrorHandler errorHandler() const;
    void setErrorHandler(ErrorHandler handler);
    std::shared_ptr<pf::DispatchQueue> completionQueue() const;
    void setCompletionQueue(std::shared_ptr<pf::DispatchQueue> queue);
    std::shared_ptr<pf::DispatchQueue> failureQueue() const;
    void setFailureQueue(std::shared_ptr<pf::DispatchQueue> queue);

    const std::shared_ptr<pf::DispatchQueue>& lowPriorityQueue() const { return lowPriorityQueue_; }
    const std::shared_ptr<pf::DispatchQueue>& highPriorityQueue() const { return highPriorityQueue_; }
    const std::shared_ptr<pf::DispatchGroup>& group() const { return group_; }
    const std::shared_ptr<MVGLContext>& context() const { return context_; }
    // Whether the calling code runs inside a block of this queue.
    bool isRunningOnQueue() const;

    static void describe(pf::ClassDescription<MVGPUQueue>& description);

private:
    void createQueues();
    void createOpenGLContextWithSharegroup(const std::shared_ptr<MVGLContext>& sharedContext);
    // Runs the block with the queue's context current and puts back the context that was current.
    bool executeBlock(const WorkBlock& block, pf::Error* error);
    void executeAsyncBlock(const WorkBlock& block, const CompletionBlock& completion, const FailureBlock& failure);
    void handleAsyncError(const pf::Error& error, const FailureBlock& failure);
    void handleSyncError(const pf::Error& error, const FailureBlock& failure);
    void sendErrorToErrorHandler(const pf::Error& error);
    void finishAdmittedSyncRun();

    std::shared_ptr<pf::DispatchQueue> lowPriorityQueue_;
    std::shared_ptr<pf::DispatchQueue> highPriorityQueue_;
    std::shared_ptr<pf::DispatchGroup> group_;
    std::shared_ptr<MVGLContext> context_;
    pf::DispatchSpecificKey<const MVGPUQueue*> lowPriorityKey_;
    pf::DispatchSpecificKey<const MVGPUQueue*> highPriorityKey_;

    // Guards the pause state and the settable properties; never held while waiting for a block.
    mutable std::mutex lock_;
    std::condition_variable pauseFinished_;
    std::condition_variable syncRunsFinished_;
    mutable std::condition_variable pauseStateChanged_;
    int admittedSyncRuns_ = 0;
    bool paused_ = false;
    bool pausing_ = false;
    bool resumeRequested_ = false;
    ErrorHandler errorHandler_;
    std::shared_ptr<pf::DispatchQueue> completionQueue_;
    std::shared_ptr<pf::DispatchQueue> failureQueue_;
};
