/*
 * Runs one merge at a time on a worker queue while the main thread polls its progress.
 * mergerWithSegments opens the clips; mergeToVideoAssetInPath clears the output path, creates a
 * Running record and starts both the timer and the worker; finish, back on the main queue, reports
 * the result and clears the record. A set running_ is what marks the merger as busy. The queued
 * work holds the record and the segments through shared pointers and reaches the merger itself
 * only weakly.
 */
#include "app/export/animated/QVAnimatedSessionVideoMerger.h"

#include <cmath>
#include <filesystem>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/media/MediaError.h"
#include "platform/media/StillVideoClip.h"
#include "platform/media/VideoSegmentMerger.h"

// State of a single merge, shared by the merger, the worker and finish, so it outlives a merger
// that is destroyed midway. The control carries the cancel flag in and the frame count out.
struct QVAnimatedSessionVideoMerger::Running {
    std::shared_ptr<pf::VideoSegmentMerger::Control> control = std::make_shared<pf::VideoSegmentMerger::Control>();
    std::shared_ptr<pf::Timer> timer;
    std::int64_t frames = 1;
};

pf::Result<std::shared_ptr<QVAnimatedSessionVideoMerger>> QVAnimatedSessionVideoMerger::mergerWithSegments(
    const std::vector<std::shared_ptr<QVFilePath>>& segments) {
    std::vector<std::filesystem::path> paths;
    for (const auto& segment : segments) {
        const auto path = segment ? segment->path() : std::nullopt;
        if (!path)
            return qv_errorWithCodeUnderlyingError(
                QVErrorCodeSavingFailed, pf::mediaError(pf::MediaErrorCode::InvalidInput, "a segment without a path"));
        paths.emplace_back(*path);
    }
    auto opened = pf::VideoSegmentMerger::open(std::move(paths));
    if (!opened) return qv_errorWithCodeUnderlyingError(QVErrorCodeSavingFailed, opened.error());
    auto merger = std::make_shared<QVAnimatedSessionVideoMerger>();
    merger->segments_ = std::shared_ptr<pf::VideoSegmentMerger>(std::move(*opened));
    return merger;
}

QVAnimatedSessionVideoMerger::QVAnimatedSessionVideoMerger() = default;

QVAnimatedSessionVideoMerger::~QVAnimatedSessionVideoMerger() {
    if (running_) {
        // Asks the worker to stop without waiting for it; the completion still comes on the main
        // queue, as finish does not need the merger.
        running_->control->cancelled = true;
        if (running_->timer) running_->timer->invalidate();
    }
}

void QVAnimatedSessionVideoMerger::setTransitionDuration(double seconds) {
    MVParameterAssert(seconds >= 0);
    MVParameterAssert(seconds <= 60);
    transitionDuration_ = seconds;
}

void QVAnimatedSessionVideoMerger::setFps(int fps) {
    MVParameterAssert(fps >= 1);
    MVParameterAssert(fps <= 60);
    fps_ = fps;
}

pf::Size QVAnimatedSessionVideoMerger::inputDimensions() const {
    if (!segments_) return {NAN, NAN};
    return {static_cast<double>(segments_->width()), static_cast<double>(segments_->height())};
}

std::int64_t QVAnimatedSessionVideoMerger::transitionNanoseconds() const {
    // 0.25 s is 7.5 thirtieths, rounded to 8, which gives 266666666 ns. Multiplying before the
    // integer division limits the loss to under one nanosecond.
    return std::llround(transitionDuration_ * 30.0) * 1000000000 / 30;
}

void QVAnimatedSessionVideoMerger::mergeToVideoAssetInPath(const std::shared_ptr<QVFilePath>& path,
                                                           Completion completion) {
    // Refused before anything is removed: the running export may be writing that very file.
    if (running_) {
        completion(false, qv_errorWithCode(QVErrorCodeProcessingFailed, "Concurrent merges are not allowed"));
        return;
    }
    const auto output = path ? path->path() : std::nullopt;
    if (!output || !segments_) {
        completion(false, qv_errorWithCode(QVErrorCodeProcessingFailed, "no segments or no output path"));
        return;
    }
    // Done before running_ is set, so a failed removal leaves the merger idle.
    if (auto removed = pf::removeMediaFileIfPresent(*output); !removed) {
        completion(false, qv_errorWithCodeUnderlyingError(QVErrorCodeRemovalFailed, removed.error()));
        return;
    }
    const std::int64_t transition = transitionNanoseconds();
    auto running = std::make_shared<Running>();
    // At least 1, as it is the divisor of the progress.
    running->frames = std::max<std::int64_t>(1, segments_->frameCount(transition, fps_));
    running_ = running;
    // Without the reset a second merge would report nothing until it passed the first one's last
    // value.
    lastUpdatedProgress_ = 0;
    // shared_from_this requires a merger owned by a shared pointer. The weak reference avoids a
    // cycle through running_, its timer and the timer's block.
    std::weak_ptr<QVAnimatedSessionVideoMerger> weakSelf =
        std::static_pointer_cast<QVAnimatedSessionVideoMerger>(shared_from_this());
    running->timer = pf::Timer::scheduled(0.05, true, [weakSelf](pf::Timer&) {
        if (auto self = weakSelf.lock()) self->updateDelegateOnProgress();
    });
    auto finish = [weakSelf, running, completion = std::move(completion)](const pf::Status& status) {
        // Held for the whole block, so the merger stays alive even if the completion lets go of
        // the last outside reference. running_ is cleared after the completion, so a merge started
        // from inside it is refused as concurrent.
        auto self = weakSelf.lock();
        if (status.ok()) {
            completion(true, std::nullopt);
        } else if (status.error().domain() == pf::MediaErrorDomain &&
                   status.error().code() == static_cast<long>(pf::MediaErrorCode::Cancelled)) {
            completion(false, qv_errorWithCode(QVErrorCodeCancelled, std::nullopt));
        } else {
            completion(false, qv_errorWithCodeUnderlyingError(QVErrorCodeSavingFailed, status.error()));
        }
        running->timer->invalidate();
        if (self && self->running_ == running) self->running_.reset();
    };
    // Copied, like the transition, so that a setter called during the merge affects only the next
    // one.
    const int fps = fps_;
    pf::DispatchQueue::global()->async([segments = segments_, output = *output, transition, fps, running,
                                        finish = std::move(finish)]() mutable {
        pf::Status status = pf::mediaError(pf::MediaErrorCode::WriteFailed, "the merge stopped unexpectedly");
        try {
            status = segments->merge(output, transition, fps, *running->control);
        } catch (const std::exception& e) {
            // The merge runs in a queued block: nothing thrown may escape it, and what was thrown
            // goes to the log, not to the person sharing.
            MVLogError("The clips of the animated session could not be joined: %s", e.what());
            status = pf::mediaError(pf::MediaErrorCode::WriteFailed, "the clips of the session could not be joined");
        }
        pf::DispatchQueue::main()->async([status = std::move(status), finish = std::move(finish)] { finish(status); });
    });
}

void QVAnimatedSessionVideoMerger::cancelMerge() {
    // Only raises the flag; the merger stays busy until finish has run.
    if (running_) running_->control->cancelled = true;
}

void QVAnimatedSessionVideoMerger::updateDelegateOnProgress() {
    if (!running_) return;
    // 45 of 90 frames gives 0.5. The last growth may go unreported, since finish stops the timer;
    // the completion marks the end, not a progress of 1.
    const double progress = std::min(1.0, static_cast<double>(running_->control->framesWritten.load()) /
                                              static_cast<double>(running_->frames));
    if (progress <= lastUpdatedProgress_) return;
    lastUpdatedProgress_ = progress;
    if (auto delegate = delegate_.lock()) delegate->animatedSessionVideoMergerDidProgress(*this, progress);
}
