#include "app/features/brushes/canvas/QVCanvasSnapshotCopy.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <utility>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"

struct QVCanvasSnapshotCopy::State {
    enum class Phase {
        // Waiting on the queue; whoever changes this phase first makes the copy, or drops it.
        Queued,
        // The queue's block copies.
        Copying,
        // The target holds the pixels.
        Copied,
        // The queue's copy failed (`failure` says why); the calling thread copies instead.
        Failed,
        // Taken over by the calling thread, or no longer wanted: the queue's block does nothing.
        Dropped,
    };
    std::mutex lock;
    std::condition_variable changed;
    Phase phase = Phase::Queued;
    bool copiedOnGPUQueue = false;
    // Set when the queue's block allocated the target's storage and completed its copy.
    bool allocatedStorage = false;
    // Behind the queue's copy, once that copy is complete.
    std::shared_ptr<MVGLSync> copied;
    std::string failure;
};

std::shared_ptr<QVCanvasSnapshotCopy> QVCanvasSnapshotCopy::start(std::shared_ptr<MVTexture> source,
                                                                  std::shared_ptr<MVTexture> target,
                                                                  MVGPUQueue& queue) {
    MVParameterAssert(source && target, "A snapshot copy needs a canvas and a target");
    MVParameterAssert(source->size() == target->size() && source->pixelFormat() == target->pixelFormat(),
                      "A snapshot copy needs a target of the canvas's size and format");
    std::shared_ptr<QVCanvasSnapshotCopy> copy(new QVCanvasSnapshotCopy());
    copy->state_ = std::make_shared<State>();
    auto glTarget = std::dynamic_pointer_cast<MVGLTexture>(target);
    copy->allocateStorage_ = glTarget && !glTarget->hasCompleteStorage();
    MVParameterAssert(!copy->allocateStorage_ || target->maxMipmapLevel() == 0,
                      "A snapshot copy's target has level 0 only");
    copy->source_ = source;
    copy->target_ = target;
    auto current = MVGLContext::currentContext();
    // Another version's internal formats would be pooled under this one's: allocated here then.
    if (copy->allocateStorage_ && (!queue.context() || !current || queue.context()->version() != current->version()))
        copy->allocateStorageHere();
    const bool allocate = copy->allocateStorage_;
    // The bracket brings the canvas's pixels written by the CPU up to the GPU and orders the read
    // after another context's writes; the fence then stands behind every command issued so far
    // on this context, the strokes' draws among them.
    source->sampleWithGPUWithBlock([] {});
    // Sent now even inside a write bracket: the queue must never wait for commands still held here.
    auto fence = MVGLSync::insertAndFlush();
    const unsigned sourceName = source->name(), targetName = target->name();
    const cv::Size size(source->width(), source->height());
    const MVGLPixelFormat format = source->pixelFormat();
    queue.runAsync([state = copy->state_, fence, sourceName, targetName, size, format, allocate] {
        {
            std::lock_guard guard(state->lock);
            if (state->phase != State::Phase::Queued) return;
            state->phase = State::Phase::Copying;
        }
        std::string failure;
        std::shared_ptr<MVGLSync> copied;
        // No exception leaves the block: a failed copy is made again by the thread that needs it.
        try {
            // Before the wait: the allocation does not need the strokes, only the copy does.
            if (allocate) MVGLTexture::allocateStorageOfTextureNamed(targetName, size, format);
            fence->clientWait();
            MVGLTexture::copyTextureNamed(sourceName, targetName, size);
            // The copy is complete before anyone hears of it: the target is read, and the canvas
            // written, by other contexts without a wait of their own.
            copied = MVGLSync::insert();
            copied->clientWait();
        } catch (const std::exception& exception) {
            failure = exception.what();
        } catch (...) {  // turned into a failure of the copy, like the known ones
            failure = "unknown failure";
        }
        {
            std::lock_guard guard(state->lock);
            state->phase = failure.empty() ? State::Phase::Copied : State::Phase::Failed;
            state->copiedOnGPUQueue = failure.empty();
            state->allocatedStorage = allocate && failure.empty();
            if (failure.empty()) state->copied = std::move(copied);
            state->failure = std::move(failure);
        }
        state->changed.notify_all();
    });
    return copy;
}

QVCanvasSnapshotCopy::~QVCanvasSnapshotCopy() {
    {
        std::unique_lock guard(state_->lock);
        if (state_->phase == State::Phase::Queued) state_->phase = State::Phase::Dropped;
        // The textures go with this object, once the queue no longer uses them.
        state_->changed.wait(guard, [&] { return state_->phase != State::Phase::Copying; });
    }
    // Storage the queue made goes to the pool with the target, like any other.
    adoptStorageAllocatedOnQueue();
}

void QVCanvasSnapshotCopy::allocateStorageHere() {
    MVGLTexture::allocateStorageOfTextureNamed(target_->name(), cv::Size(target_->width(), target_->height()),
                                               target_->pixelFormat());
    std::static_pointer_cast<MVGLTexture>(target_)->adoptAllocatedStorage();
    allocateStorage_ = false;
}

void QVCanvasSnapshotCopy::adoptStorageAllocatedOnQueue() {
    if (!allocateStorage_) return;
    {
        std::lock_guard guard(state_->lock);
        if (!state_->allocatedStorage) return;
    }
    std::static_pointer_cast<MVGLTexture>(target_)->adoptAllocatedStorage();
    allocateStorage_ = false;
}

void QVCanvasSnapshotCopy::finish() {
    std::string failure;
    {
        std::unique_lock guard(state_->lock);
        state_->changed.wait(guard, [&] { return state_->phase != State::Phase::Copying; });
        switch (state_->phase) {
            case State::Phase::Copied:
            case State::Phase::Dropped:
                guard.unlock();
                adoptStorageAllocatedOnQueue();
                return;
            case State::Phase::Queued:
                state_->phase = State::Phase::Dropped;
                break;
            case State::Phase::Failed:
                failure = state_->failure;
                break;
            case State::Phase::Copying:
                break;
        }
    }
    if (!failure.empty()) MVLogError("Could not copy a canvas on the GPU queue, copying it here: %s", failure.c_str());
    // The canvas has not been written since the copy was started.
    try {
        // The queue made no storage, or made it for a copy that failed: made here afresh.
        if (allocateStorage_) allocateStorageHere();
        source_->cloneTo(target_);
    } catch (...) {  // left to be copied again by the next call, then passed on
        std::lock_guard guard(state_->lock);
        state_->phase = State::Phase::Failed;
        state_->failure = "the copy on the calling thread failed too";
        throw;
    }
    std::lock_guard guard(state_->lock);
    state_->phase = State::Phase::Copied;
}

bool QVCanvasSnapshotCopy::isFinished() const {
    std::lock_guard guard(state_->lock);
    return state_->phase == State::Phase::Copied;
}

bool QVCanvasSnapshotCopy::copiedOnGPUQueue() const {
    std::lock_guard guard(state_->lock);
    return state_->copiedOnGPUQueue;
}

std::shared_ptr<MVGLSync> QVCanvasSnapshotCopy::fenceBehindCopy() const {
    std::lock_guard guard(state_->lock);
    return state_->phase == State::Phase::Copied && state_->copiedOnGPUQueue ? state_->copied : nullptr;
}
