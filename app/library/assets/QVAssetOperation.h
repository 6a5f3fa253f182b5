#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"

namespace pf {
class RunLoop;
}  // namespace pf

// Base of cancellable, asynchronous asset work (image requests and the like). An operation goes
// ready (0) -> executing (1) on start() and executing -> finished (2) when its subclass calls
// finish(); a cancelled operation may go from ready straight to finished. Each change announces
// the keys of both states ("isReady", "isExecuting", "isFinished"), the new state's first, and the
// completion block runs once after the finish is announced.
//
// start() returns at once: the subclass's startAssetOperation() runs on the shared concurrent
// asset queue, or on the one network thread for an operation that says it is a network operation.
// One recursive lock per operation serialises state changes, cancellation and
// whatever subclasses run through lockAndExecute().
class QVAssetOperation : public pf::Operation {
public:
    enum State : std::uint64_t { Ready = 0, Executing = 1, Finished = 2 };

    QVAssetOperation() = default;

    // The one concurrent queue on which asset work runs.
    static const std::shared_ptr<pf::DispatchQueue>& operationQueue();
    // The run loop of the one network thread, started on first use and kept until the process
    // exits (which waits for the work it is running).
    static const std::shared_ptr<pf::RunLoop>& networkThread();
    // The network thread's name.
    static constexpr const char* NetworkThreadName = "com.quarvel.AssetNetworkOperation";

    // An operation that answers true runs its work on the network thread.
    virtual bool isNetworkOperation() const { return false; }

    void lockAndExecute(const std::function<void()>& block) const;

    std::uint64_t state() const { return state_.load(); }
    // Allowed: ready -> executing, executing -> finished, and ready -> finished once cancelled.
    // Anything else is ignored without an announcement.
    void setState(std::uint64_t state);

    void start() override;
    // Sets the cancelled flag unless the operation is finished or already cancelled; stopping the
    // work is the subclass's business.
    void cancel() override;
    bool isReady() const override;
    bool isExecuting() const override { return state_.load() == Executing; }
    bool isFinished() const override { return state_.load() == Finished; }
    bool isAsynchronous() const override { return true; }

    void finish() { setState(Finished); }

protected:
    // Sets the completion block of an operation of class Op that has a callbackQueue() and an
    // error(): once it has finished, and only while it still exists, `failure` gets the error or
    // else the call that `result` makes of the finished operation (none when it gives an empty
    // function) runs; either goes to the callback queue, the main queue when none is set.
    template <class Op>
    void setCompletionDelivery(std::function<std::function<void()>(Op&)> result,
                               std::function<void(const pf::Error&)> failure) {
        lockAndExecute([&] {
            std::weak_ptr<Op> weakSelf = std::static_pointer_cast<Op>(shared_from_this());
            setCompletionBlock([weakSelf, result = std::move(result), failure = std::move(failure)] {
                auto self = weakSelf.lock();
                if (!self || !self->isFinished()) return;
                auto queue = self->callbackQueue();
                if (!queue) queue = pf::DispatchQueue::main();
                if (auto error = self->error()) {
                    if (failure) queue->async([failure, error = *error] { failure(error); });
                } else if (auto call = result(*self)) {
                    queue->async(std::move(call));
                }
            });
        });
    }

    // The subclass's work: runs once per started operation, off the caller's thread and without
    // the lock held, and ends (now or later, on any thread) with finish().
    virtual void startAssetOperation();
    // Called, after logging, when startAssetOperation() throws: the exception never leaves the
    // queued work. The base finishes the operation; subclasses record the failure first.
    virtual void assetOperationFailed(const std::string& reason);

private:
    void runAssetOperation();

    mutable std::recursive_mutex lock_;
    std::atomic<std::uint64_t> state_{Ready};
};
