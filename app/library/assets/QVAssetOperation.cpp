#include "app/library/assets/QVAssetOperation.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <string>
#include <thread>

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

const char* qvAssetOperationStateKey(std::uint64_t state) {
    switch (state) {
        case QVAssetOperation::Ready:
            return "isReady";
        case QVAssetOperation::Executing:
            return "isExecuting";
        case QVAssetOperation::Finished:
            return "isFinished";
        default:
            return nullptr;
    }
}

}  // namespace

const std::shared_ptr<pf::DispatchQueue>& QVAssetOperation::operationQueue() {
    static const std::shared_ptr<pf::DispatchQueue> queue =
        pf::DispatchQueue::makeConcurrent("com.quarvel.AssetOperation");
    return queue;
}

namespace {

// The network thread: a run loop that runs until the process exits. The exit stops it and waits
// for the work it is running, before the statics that work may use are destroyed.
struct QVAssetNetworkThread {
    std::shared_ptr<pf::RunLoop> loop;
    std::thread thread;
    // The start's hand-over lives as long as the thread: the thread may still be signalling when
    // the starting thread has seen the loop and gone on.
    std::mutex mutex;
    std::condition_variable ready;

    QVAssetNetworkThread() {
        thread = std::thread([this] {
            // The system keeps 15 characters of a thread's name.
            pthread_setname_np(pthread_self(), "AssetNetwork");
            auto current = pf::RunLoop::current();
            {
                std::lock_guard lock(mutex);
                loop = current;
            }
            ready.notify_all();
            current->run();
        });
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return loop != nullptr; });
    }

    void stop() {
        loop->perform([current = loop] { current->stop(); });
        if (thread.joinable()) thread.join();
    }
};

QVAssetNetworkThread& qvAssetNetworkThread() {
    // Never destroyed: the exit stops the thread instead.
    static QVAssetNetworkThread* made = [] {
        auto* networkThread = new QVAssetNetworkThread;
        std::atexit([] { qvAssetNetworkThread().stop(); });
        return networkThread;
    }();
    return *made;
}

}  // namespace

const std::shared_ptr<pf::RunLoop>& QVAssetOperation::networkThread() {
    return qvAssetNetworkThread().loop;
}

void QVAssetOperation::lockAndExecute(const std::function<void()>& block) const {
    std::lock_guard guard(lock_);
    block();
}

void QVAssetOperation::setState(std::uint64_t state) {
    lockAndExecute([&] {
        const std::uint64_t current = state_.load();
        const bool allowed = (current == Ready && state == Executing) ||
                             (current == Ready && state == Finished && isCancelled()) ||
                             (current == Executing && state == Finished);
        if (!allowed) return;
        changeValue(qvAssetOperationStateKey(state),
                    [&] { changeValue(qvAssetOperationStateKey(current), [&] { state_.store(state); }); });
    });
}

void QVAssetOperation::start() {
    lockAndExecute([&] {
        if (isCancelled()) {
            finish();
            return;
        }
        setState(Executing);
        auto self = std::static_pointer_cast<QVAssetOperation>(shared_from_this());
        if (isNetworkOperation())
            networkThread()->perform([self] { self->runAssetOperation(); });
        else
            operationQueue()->async([self] { self->runAssetOperation(); });
    });
}

void QVAssetOperation::runAssetOperation() {
    std::string reason;
    try {
        startAssetOperation();
        return;
    } catch (const std::exception& e) {
        // The operation runs in a queued block: its failure ends the operation, nothing escapes.
        reason = e.what();
    } catch (...) {
        reason = "an unknown exception";
    }
    MVLogError("QVAssetOperation: the operation's work stopped on an exception: %s", reason.c_str());
    try {
        assetOperationFailed(reason);
    } catch (const std::exception& e) {  // reporting the failure runs in the same queued block: nothing escapes
        MVLogError("QVAssetOperation: reporting a failure threw again: %s", e.what());
        finish();
    }
}

void QVAssetOperation::assetOperationFailed(const std::string&) {
    finish();
}

void QVAssetOperation::cancel() {
    lockAndExecute([&] {
        if (isFinished() || isCancelled()) return;
        pf::Operation::cancel();
    });
}

bool QVAssetOperation::isReady() const {
    return state_.load() == Ready && pf::Operation::isReady();
}

void QVAssetOperation::startAssetOperation() {
    const std::string message = std::string("-[QVAssetOperation startAssetOperation]") +
                                " is an abstract method and should be implemented in a subclass.";
    MVLogError("QVAssetOperation: %s", message.c_str());
    throw MVInternalInconsistencyException(message);
}
