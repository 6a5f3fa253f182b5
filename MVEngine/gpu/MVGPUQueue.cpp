#include "MVEngine/gpu/MVGPUQueue.h"

#include <exception>
#include <future>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVKitConfiguration.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchGroup.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<MVGPUQueue> MVGPUQueue::sharedQueue() {
    static const std::shared_ptr<MVGPUQueue> queue = make(MVGLContext::currentContext());
    return queue;
}

std::shared_ptr<MVGPUQueue> MVGPUQueue::injectedQueueForCurrentSharegroup() {
    auto current = MVGLContext::currentContext();
    if (!current) return nullptr;
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    if (!queue || queue->isRunningOnQueue() || queue->isPaused() || !queue->context() ||
        queue->context()->sharegroup() != current->sharegroup())
        return nullptr;
    return queue;
}

std::shared_ptr<MVGPUQueue> MVGPUQueue::make(const std::shared_ptr<MVGLContext>& sharedContext) {
    return std::make_shared<MVGPUQueue>(sharedContext);
}

MVGPUQueue::MVGPUQueue() : MVGPUQueue(MVGLContext::currentContext()) {}

MVGPUQueue::MVGPUQueue(const std::shared_ptr<MVGLContext>& sharedContext) {
    createQueues();
    createOpenGLContextWithSharegroup(sharedContext);
    group_ = pf::DispatchGroup::make();
    completionQueue_ = pf::DispatchQueue::main();
    failureQueue_ = pf::DispatchQueue::main();
}

void MVGPUQueue::describe(pf::ClassDescription<MVGPUQueue>&) {
    pf::Injector::registerClass<MVGPUQueue>(pf::InjectorScope::Singleton);
}

MVGPUQueue::~MVGPUQueue() {
    // Suspended dispatch queues are resumed before they go.
    resume();
}

void MVGPUQueue::createQueues() {
    lowPriorityQueue_ = pf::DispatchQueue::makeSerial(MVPrefixedIdentifier("MVKit.GPUQueue-lowpri"));
    highPriorityQueue_ = pf::DispatchQueue::makeSerial(MVPrefixedIdentifier("MVKit.GPUQueue-highpri"));
    lowPriorityQueue_->setTarget(highPriorityQueue_);
    lowPriorityQueue_->setSpecific(lowPriorityKey_, std::optional<const MVGPUQueue*>(this));
    highPriorityQueue_->setSpecific(highPriorityKey_, std::optional<const MVGPUQueue*>(this));
}

void MVGPUQueue::createOpenGLContextWithSharegroup(const std::shared_ptr<MVGLContext>& sharedContext) {
    context_ = MVGLContext::make(sharedContext ? sharedContext->sharegroup() : nullptr);
    if (!context_)
        MVGLException::raise(kMVGLGPUQueueContextCreationFailedException, "Failed creating OpenGL ES context");
}

bool MVGPUQueue::isRunningOnQueue() const {
    auto value = pf::DispatchQueue::getSpecific(lowPriorityKey_);
    return value && *value == this;
}

// --- Running blocks

bool MVGPUQueue::executeBlock(const WorkBlock& block, pf::Error* error) {
    std::shared_ptr<MVGLContext> previous = MVGLContext::currentContext();
    if (previous != context_) MVGLContext::setCurrentContext(context_);
    auto restore = [&] {
        if (MVGLContext::currentContext() != previous) MVGLContext::setCurrentContext(previous);
    };
    try {
        block();
    } catch (const MVGLException& exception) {
        // GL failures are raised by the GL layer: the queue reports them as errors.
        restore();
        *error = mv_errorWithMVGLException(exception);
        return false;
    } catch (...) {  // restores the state it changed, then passes the exception on
        restore();
        throw;
    }
    restore();
    return true;
}

void MVGPUQueue::executeAsyncBlock(const WorkBlock& block, const CompletionBlock& completion,
                                   const FailureBlock& failure) {
    pf::Error error;
    if (!executeBlock(block, &error)) {
        handleAsyncError(error, failure);
        return;
    }
    if (completion) completionQueue()->async(completion);
}

void MVGPUQueue::runAsync(const WorkBlock& block, const CompletionBlock& completion, const FailureBlock& failure) {
    MVParameterAssert(block);
    if (isRunningOnQueue()) {
        group_->enter();
        try {
            executeAsyncBlock(block, completion, failure);
        } catch (...) {  // leaves the group, then passes the exception on
            group_->leave();
            throw;
        }
        group_->leave();
        return;
    }
    auto self = std::static_pointer_cast<MVGPUQueue>(shared_from_this());
    lowPriorityQueue_->async(
        group_, [self, block, completion, failure] { self->executeAsyncBlock(block, completion, failure); });
}

bool MVGPUQueue::runSyncIfNotPaused(const WorkBlock& block, const FailureBlock& failure) {
    MVParameterAssert(block);
    pf::Error error;
    bool succeeded = true;
    if (isRunningOnQueue()) {
        // Inside a block of the queue nothing else can run: the queue cannot pause until it returns.
        group_->enter();
        try {
            succeeded = executeBlock(block, &error);
        } catch (...) {  // leaves the group, then passes the exception on
            group_->leave();
            throw;
        }
        group_->leave();
    } else {
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> finished = done->get_future();
        auto sharedError = std::make_shared<pf::Error>();
        {
            std::lock_guard guard(lock_);
            if (paused_ || pausing_) return false;
            auto self = std::static_pointer_cast<MVGPUQueue>(shared_from_this());
            // Counted until it has run, so that a pause that begins meanwhile lets it run first.
            ++admittedSyncRuns_;
            pauseStateChanged_.notify_all();
            lowPriorityQueue_->async(group_, [self, block, done, sharedError] {
                try {
                    done->set_value(self->executeBlock(block, sharedError.get()));
                } catch (...) {  // hands the exception to the thread waiting on the result
                    done->set_exception(std::current_exception());
                }
                self->finishAdmittedSyncRun();
            });
        }
        // Waited for without the lock, so the block may use the queue.
        succeeded = finished.get();
        error = *sharedError;
    }
    if (!succeeded) handleSyncError(error, failure);
    return true;
}

// --- Failures

void MVGPUQueue::handleAsyncError(const pf::Error& error, const FailureBlock& failure) {
    auto self = std::static_pointer_cast<MVGPUQueue>(shared_from_this());
    failureQueue()->async([self, error, failure] {
        if (!failure || !failure(error)) self->sendErrorToErrorHandler(error);
    });
}

void MVGPUQueue::handleSyncError(const pf::Error& error, const FailureBlock& failure) {
    if (!failure || !failure(error)) sendErrorToErrorHandler(error);
}

void MVGPUQueue::sendErrorToErrorHandler(const pf::Error& error) {
    ErrorHandler handler = errorHandler();
    if (handler) {
        handler(error);
        return;
    }
    // Nobody asked for it: it is at least in the log.
    MVLogError("GPU queue block failed and nothing handled the error: %s", error.debugDescription().c_str());
}

// --- Pausing

void MVGPUQueue::finishAdmittedSyncRun() {
    std::lock_guard guard(lock_);
    --admittedSyncRuns_;
    syncRunsFinished_.notify_all();
    pauseStateChanged_.notify_all();
}

void MVGPUQueue::pauseWhileBlocking() {
    // Refused before anything changes: from inside a block the pause would wait for that block.
    MVAssert(!isRunningOnQueue(), "The GPU queue cannot be paused from inside one of its blocks");
    std::unique_lock guard(lock_);
    if (pausing_) {
        pauseFinished_.wait(guard, [&] { return !pausing_; });
        return;
    }
    if (paused_) return;
    pausing_ = true;
    resumeRequested_ = false;
    pauseStateChanged_.notify_all();
    bool lowSuspended = false;
    try {
        // Callers of synchronous runs admitted before the pause are waiting for them: they run
        // first, so that no caller waits through the whole pause. No new one is admitted now.
        syncRunsFinished_.wait(guard, [&] { return admittedSyncRuns_ == 0; });
        lowPriorityQueue_->suspend();
        lowSuspended = true;
        guard.unlock();
        // The low-priority queue runs on the high-priority one, so this block starts only when the
        // block running now has finished; it holds the high-priority queue from then on.
        highPriorityQueue_->sync([this] { highPriorityQueue_->suspend(); });
        guard.lock();
    } catch (...) {
        // Nothing stays paused or suspended by a pause that failed.
        if (!guard.owns_lock()) guard.lock();
        if (lowSuspended) lowPriorityQueue_->resume();
        pausing_ = false;
        resumeRequested_ = false;
        pauseFinished_.notify_all();
        pauseStateChanged_.notify_all();
        throw;
    }
    pausing_ = false;
    paused_ = true;
    if (resumeRequested_) {
        lowPriorityQueue_->resume();
        highPriorityQueue_->resume();
        paused_ = false;
    }
    pauseFinished_.notify_all();
    pauseStateChanged_.notify_all();
}

void MVGPUQueue::resume() {
    std::unique_lock guard(lock_);
    if (pausing_) {
        // The running block itself asked: the pause ends as soon as it has begun.
        if (isRunningOnQueue()) {
            resumeRequested_ = true;
            return;
        }
        pauseFinished_.wait(guard, [&] { return !pausing_; });
    }
    if (!paused_) return;
    lowPriorityQueue_->resume();
    highPriorityQueue_->resume();
    paused_ = false;
    pauseStateChanged_.notify_all();
}

bool MVGPUQueue::isPaused() const {
    std::lock_guard guard(lock_);
    return paused_;
}

MVGPUQueue::PauseState MVGPUQueue::pauseState() const {
    std::lock_guard guard(lock_);
    return {admittedSyncRuns_, pausing_, paused_};
}

bool MVGPUQueue::waitForPauseState(const std::function<bool(const PauseState&)>& condition,
                                   std::chrono::milliseconds timeout) const {
    std::unique_lock guard(lock_);
    return pauseStateChanged_.wait_for(guard, timeout, [&] {
        return condition(PauseState{admittedSyncRuns_, pausing_, paused_});
    });
}

// --- Properties

MVGPUQueue::ErrorHandler MVGPUQueue::errorHandler() const {
    std::lock_guard guard(lock_);
    return errorHandler_;
}

void MVGPUQueue::setErrorHandler(ErrorHandler handler) {
    std::lock_guard guard(lock_);
    errorHandler_ = std::move(handler);
}

std::shared_ptr<pf::DispatchQueue> MVGPUQueue::completionQueue() const {
    std::lock_guard guard(lock_);
    return completionQueue_;
}

void MVGPUQueue::setCompletionQueue(std::shared_ptr<pf::DispatchQueue> queue) {
    std::lock_guard guard(lock_);
    completionQueue_ = std::move(queue);
}

std::shared_ptr<pf::DispatchQueue> MVGPUQueue::failureQueue() const {
    std::lock_guard guard(lock_);
    return failureQueue_;
}

void MVGPUQueue::setFailureQueue(std::shared_ptr<pf::DispatchQueue> queue) {
    std::lock_guard guard(lock_);
    failureQueue_ = std::move(queue);
}
