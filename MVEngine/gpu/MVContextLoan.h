#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Result.h"

class MVGLContext;
class MVGPUQueue;

// Posted on the owning thread when a lent context is back, with the context as its object.
inline constexpr const char* MVGLContextReturnedNotification = "MVGLContextReturnedNotification";

// Runs work that needs the objects of the calling thread's context (a processor's vertex arrays
// and framebuffers are not shared between contexts) on the GPU queue's thread, so that the
// calling thread (the main thread) is not held up while it runs. The context is lent: the owner
// releases it and keeps drawing its other layers with a stand-in context of the same sharegroup,
// the work makes it current on the queue's thread and finishes every command it issued (a
// fence, waited for there), and the completion takes it back on the owner's main queue before it
// runs. Views of a lent context (MVEAGLView) keep their last picture until it comes back.
//
// The work must not be touched by the owner meanwhile: the object it uses are the owner's, and
// nothing of them may be drawn on the owner's thread until the completion. No exception escapes
// the work: one it throws becomes the completion's error. The completion runs on the main queue
// unless the loan was drained first; a loan that goes away drains.
class MVContextLoan {
public:
    using Work = std::function<void()>;
    using Completion = std::function<void(const pf::Status&)>;

    // Lends the calling thread's current context (one is required) to `queue` for `work`. Main
    // thread only.
    static std::shared_ptr<MVContextLoan> lend(const std::shared_ptr<MVGPUQueue>& queue, Work work,
                                               Completion completion);
    ~MVContextLoan();
    MVContextLoan(const MVContextLoan&) = delete;
    MVContextLoan& operator=(const MVContextLoan&) = delete;

    // Whether the completion is still to come (it has not run and the loan was not drained).
    bool isOutstanding() const { return outstanding_; }
    // Whether the context is still away from the owner's thread.
    bool isLent() const { return lent_; }
    // Whether the context is lent now: its owner's views draw nothing and change no render target
    // until it comes back.
    static bool isContextLent(const MVGLContext& context);
    // Whether any context is lent now: objects of a lent context cannot be deleted on its owner's
    // thread until it comes back.
    static bool isAnyContextLent();
    // Waits for the work (started or not) and takes the context back on the calling thread; the
    // completion still runs later from the main queue. For an owner that needs the work's result
    // before its completion arrives.
    void waitUntilFinished();
    // For an owner that goes: work that has not started never runs, work that runs is waited
    // for, and the context is current again on the calling thread. The completion is not called.
    void drain();

    // Internal: the state the queued block shares with the loan.
    struct State;

private:
    MVContextLoan() = default;
    void takeBack();
    void finish();

    std::shared_ptr<State> state_;
    std::shared_ptr<MVGLContext> context_;
    std::shared_ptr<MVGLContext> standIn_;
    Completion completion_;
    bool outstanding_ = false;
    bool lent_ = false;
};
