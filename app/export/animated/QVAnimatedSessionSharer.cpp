/*
 * Turns the edit history of one project into a video of still pictures and runs the share around
 * it. shareWithCompletion checks photo access, presents the preview and, from the presentation's
 * callback, calls generateVideoFromProject. The plan is then worked through one segment at a time,
 * each hopping to the GPU queue and back to the main thread before the next begins. The clips are
 * opened on a global queue and merged, and finishGeneration cleans up and reports. Two flags steer
 * the endings: cancelled_ stops the generation at its next checkpoint, shareEnded_ makes late
 * reports drop out. Queued blocks hold the sharer weakly and must cope with its absence.
 */
#include "app/export/animated/QVAnimatedSessionSharer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/export/animated/QVAnimatedSessionSingleFrameVideoProducer.h"
#include "app/export/animated/QVAnimatedSessionStepProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/settings/QVAnimatedSessionSettings.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVAssetLibraryQueue.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/undo/QVUndoStackImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Uuid.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "platform/runtime/Injector.h"

namespace {

// The part of the progress bar given to making the segments; the merge fills the remaining
// quarter.
constexpr double kGeneratingShare = 0.75;
constexpr std::uint64_t kFrameDimension = 640;

// Falls back to freshly made tables when there is no injector or it has none, so callers can use
// the result without a null check.
std::shared_ptr<QVLocalizationTables> animatedSessionTables() {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? tables : std::make_shared<QVLocalizationTables>();
}

}  // namespace

void QVAnimatedSessionSharer::describe(pf::ClassDescription<QVAnimatedSessionSharer>& d) {
    d.inject("animatedSessionSettings", &QVAnimatedSessionSharer::setAnimatedSessionSettings);
    d.inject("gpuQueue", &QVAnimatedSessionSharer::gpuQueue_);
    d.inject("fetchingAdapter", &QVAnimatedSessionSharer::fetchingAdapter_);
    d.inject("photoLibrary", &QVAnimatedSessionSharer::photoLibrary_);
}

void QVAnimatedSessionSharer::sharerDidInitialize() {
    // An injected adapter is kept; only without one is an adapter built over photoLibrary_.
    if (!fetchingAdapter_) fetchingAdapter_ = std::make_shared<QVPhotosFetchingAdapter>(photoLibrary_);
}

void QVAnimatedSessionSharer::shareWithCompletion(QVSharerCompletion completion,
                                                  const std::shared_ptr<QVSharerDelegate>& delegate) {
    MVAssert(assets().size() == 1, "Sharer should be disabled for multiple assets");
    // Without an adapter the status counts as NotDetermined and the share stops below. Past that
    // check fetchingAdapter_ is therefore known to be set, which the choice of library relies on.
    const auto status = fetchingAdapter_ ? fetchingAdapter_->authorizationStatus()
                                         : pf::PhotoAuthorizationStatus::NotDetermined;
    if (status != pf::PhotoAuthorizationStatus::Authorized) {
        alertUnauthorizedPhotoLibraryForDelegate(delegate);
        if (completion) completion(false, qv_errorWithCode(QVErrorCodeSavingFailed, "no authorization"));
        return;
    }
    auto project = projectFromAsset(assets().front());
    MVAssert(project != nullptr, "Sharer should be disabled for assets without project");
    // Must come before the move on the next line, or beginShare would be handed a moved-from
    // completion.
    beginShare(completion, delegate);
    shareCompletion_ = std::move(completion);
    previewViewController_ = QVAnimatedSessionPreviewViewController::make();
    previewViewController_->setDismissDelegate(
        std::static_pointer_cast<QVAnimatedSessionSharer>(shared_from_this()));
    // The camera-roll writes go to the library whose authorization was checked.
    auto library = fetchingAdapter_->photoLibrary() ? fetchingAdapter_->photoLibrary() : photoLibrary_;
    if (!library) library = pf::PhotoLibrary::sharedPhotoLibrary();
    previewViewController_->setAssetLibraryQueue(
        std::make_shared<QVAssetLibraryQueue>(std::make_shared<pf::PhotoLibraryWriter>(library)));
    std::weak_ptr<QVAnimatedSessionSharer> weakSelf = std::static_pointer_cast<QVAnimatedSessionSharer>(shared_from_this());
    // Generation waits for the presentation callback, and the share may have ended by then, so
    // shareEnded_ is tested before any work starts.
    delegate->presentViewController(previewViewController_, [weakSelf, project] {
        auto self = weakSelf.lock();
        if (!self || self->shareEnded_) return;
        // Both callbacks end up in members of this sharer (progress_ and generationCompletion_).
        // Capturing it strongly would make it own itself and never be released.
        self->generateVideoFromProject(
            project,
            [weakSelf](double progress) {
                auto self = weakSelf.lock();
                if (self && !self->shareEnded_ && self->previewViewController_)
                    self->previewViewController_->progress(std::clamp(progress, 0.0, 1.0), {});
            },
            [weakSelf](bool success, const std::optional<pf::Error>& error) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (self->shareEnded_) {
                    // The share ended meanwhile: nobody will show this video.
                    if (success && self->videoPath_) {
                        std::error_code ignored;
                        if (auto path = self->videoPath_->path()) std::filesystem::remove(*path, ignored);
                    }
                    return;
                }
                // Success does not end the share: the preview takes the video, and the end comes
                // with previewViewControllerDidClose. A failure ends it at once.
                if (success)
                    self->previewViewController_->loadAssetInPath(self->videoPath_);
                else
                    self->dismissWithSuccess(false, error);
            });
    });
}

void QVAnimatedSessionSharer::alertUnauthorizedPhotoLibraryForDelegate(const std::shared_ptr<QVSharerDelegate>& delegate) {
    if (!delegate) return;
    // The adapter is asked again because the caller passes no status. Anything other than
    // Restricted, a missing adapter included, gets the no-permissions alert.
    const bool restricted =
        fetchingAdapter_ && fetchingAdapter_->authorizationStatus() == pf::PhotoAuthorizationStatus::Restricted;
    delegate->presentSharerAlert(restricted ? QVAlertViewController::photoLibraryRestrictedAlert()
                                            : QVAlertViewController::photoLibraryNoPermissionsAlert());
}

void QVAnimatedSessionSharer::previewViewControllerDidClose(QVAnimatedSessionPreviewViewController& controller) {
    if (shareEnded_) return;
    switch (controller.status()) {
        case QVAnimatedSessionPreviewStatusShared:
            dismissWithSuccess(true, std::nullopt);
            break;
        case QVAnimatedSessionPreviewStatusFailed:
            dismissWithSuccess(false, controller.error());
            break;
        default:
            // Any other status, such as a close while segments are still being made, counts as a
            // cancel. If cancelling a merge ends the generation at once, its completion reaches
            // dismissWithSuccess first and the call below is dropped by the shareEnded_ guard.
            cancelGeneration();
            dismissWithSuccess(false, qv_errorWithCode(QVErrorCodeCancelled, std::nullopt));
            break;
    }
}

void QVAnimatedSessionSharer::dismissWithSuccess(bool success, const std::optional<pf::Error>& error) {
    if (shareEnded_) return;
    // Set before the dismissal starts, so a close report or a generation result arriving during it
    // finds the share already over. It is not reset afterwards: one instance carries one share.
    shareEnded_ = true;
    std::weak_ptr<QVAnimatedSessionSharer> weakSelf = std::static_pointer_cast<QVAnimatedSessionSharer>(shared_from_this());
    auto finish = [weakSelf, success, error] {
        auto self = weakSelf.lock();
        if (!self) return;
        // The video goes once no camera-roll write of it runs any more.
        auto video = self->videoPath_;
        // Holds the path object itself rather than the sharer, so it can still delete the file if
        // it runs after the sharer is released.
        auto removeVideo = [video] {
            const auto path = video ? video->path() : std::nullopt;
            std::error_code ec;
            if (path && std::filesystem::exists(*path, ec) && !std::filesystem::remove(*path, ec))
                MVLogWarning("Failed to remove animated session auxiliary file: %s: %s", path->c_str(),
                             ec.message().c_str());
        };
        if (self->previewViewController_)
            self->previewViewController_->performWhenLibraryIdle(removeVideo);
        else
            removeVideo();
        // Taken out of the member before the call, so code run by the completion cannot trigger it
        // a second time.
        auto completion = std::move(self->shareCompletion_);
        self->shareCompletion_ = nullptr;
        if (completion) completion(success, error);
    };
    if (auto d = delegate())
        d->dismissSharerViewControllerWithCompletion(finish);
    else
        finish();
}

std::shared_ptr<QVProject> QVAnimatedSessionSharer::projectFromAsset(const std::shared_ptr<QVAssetFront>& asset) {
    // Gives null for a null asset and also for one whose representative asset is not a project.
    return asset ? std::dynamic_pointer_cast<QVProject>(asset->representativeAsset()) : nullptr;
}

bool QVAnimatedSessionSharer::isEnabledForAssets(const QVSharerAssets& assets) {
    if (!QVSharer::isEnabledForAssets(assets) || assets.size() != 1) return false;
    auto project = projectFromAsset(assets.front());
    // Step 0 is the unedited picture, so a value of 2 means one edit and 1 means none.
    // segmentPlanForProject also relies on this bound, since it computes the current step minus
    // one in unsigned arithmetic.
    return project && project->currentEditingStep() > 1;
}

double QVAnimatedSessionSharer::stepDurationForCurrentSettings() const {
    const double duration = settings_ ? settings_->stepDuration() : 1.0;
    // Only an exact 0 is replaced; other values pass through unchanged. Missing settings also give
    // 1 s.
    return duration == 0 ? 1.0 : duration;
}

double QVAnimatedSessionSharer::transitionDurationForCurrentSettings() const {
    // For example, steps of 1 s or 2 s get 0.18 s fades, while steps of 0.5 s get hard cuts.
    return stepDurationForCurrentSettings() >= 1.0 ? 0.18 : 0.0;
}

bool QVAnimatedSessionSharer::shouldAddTransitionDurationToStepDuration() const {
    // The extra time follows the captions setting alone, not whether this project can show
    // captions: a project lacking a description still gets the longer segments while the setting
    // is on.
    return settings_ ? settings_->addCaptions() : true;
}

bool QVAnimatedSessionSharer::shouldAddCaptionsForProject(const QVProject& project) const {
    if (settings_ && !settings_->addCaptions()) return false;
    // Step 0 is skipped because it is the unedited picture and is captioned from a fixed string.
    // One missing description turns captions off for the whole video, so captioned and bare frames
    // are not mixed. With no edits the loop does not run and the answer is true.
    for (std::size_t step = 1; step < project.currentEditingStep(); ++step)
        if (!project.descriptionOfEditingStepAtIndex(step)) return false;
    return true;
}

std::vector<QVAnimatedSessionSegmentPlan> QVAnimatedSessionSharer::segmentPlanForProject(const QVProject& project) const {
    const std::size_t current = project.currentEditingStep();
    // Two more segments than steps, for the finished picture at both ends. With a current step of
    // 3 there are 5 segments, showing the images of steps 2, 0, 1, 2, 2.
    const std::size_t count = current + 2;
    const bool captions = shouldAddCaptionsForProject(project);
    const double d = stepDurationForCurrentSettings();
    const double t = transitionDurationForCurrentSettings();
    auto tables = animatedSessionTables();
    std::vector<QVAnimatedSessionSegmentPlan> plan;
    for (std::size_t i = 0; i < count; ++i) {
        QVAnimatedSessionSegmentPlan segment;
        const bool finished = i == 0 || i + 1 == count;
        // The first and last segments show the newest step. Those between are shifted by one
        // because of the leading finished picture, so i = 1 shows step 0.
        segment.imageStep = finished ? current - 1 : i - 1;
        const std::uint64_t type = finished ? QVAnimatedSessionStepTypeEdited
                                   : i == 1  ? QVAnimatedSessionStepTypeOriginal
                                             : QVAnimatedSessionStepTypeStep;
        // Without captions only the stored type changes. The local `type` still picks the caption
        // below, so the plan carries the text either way.
        segment.type = captions ? type : QVAnimatedSessionStepTypeNone;
        segment.index = i == 0 ? 0 : i - 1;
        if (type == QVAnimatedSessionStepTypeEdited) {
            segment.caption = tables->defaultTable()->localizedString("Edited").value_or("Edited");
        } else if (type == QVAnimatedSessionStepTypeOriginal) {
            segment.caption = tables->defaultTable()->localizedString("Original").value_or("Original");
        } else if (auto key = project.descriptionOfEditingStepAtIndex(i - 1)) {
            segment.caption = tables->featuresTable()->localizedString(*key).value_or(*key);
        }
        if (i + 1 >= count) {
            // The closing picture lasts just two transitions: 0.36 s with fades, and 0 without, in
            // which case no clip is written for it.
            segment.duration = 2 * t;
        } else {
            segment.duration = d;
            // The first segment gains one transition and the middle ones two. With 1 s steps and
            // captions on, a current step of 3 gives 1.18, 1.36, 1.36, 1.36 and 0.36 s.
            if (shouldAddTransitionDurationToStepDuration()) segment.duration += i == 0 ? t : 2 * t;
        }
        plan.push_back(std::move(segment));
    }
    return plan;
}

void QVAnimatedSessionSharer::generateVideoFromProject(const std::shared_ptr<QVProject>& project,
                                                       std::function<void(double)> progress, Completion completion) {
    project_ = project;
    progress_ = std::move(progress);
    generationCompletion_ = std::move(completion);
    videoSegments_.clear();
    const std::string numbered = uniqueFileNameForSharedImage();
    // Takes the shared-image name and swaps its extension, or adds one if it has none.
    videoPath_ = QVFilePath::filePathWithPrefixPathType(
        QVFilePath::Temporary, std::filesystem::path(numbered).replace_extension("mp4").string());
    plan_ = segmentPlanForProject(*project_);
    generateVideoSegmentAtIndex(0);
}

std::shared_ptr<MVTexture> QVAnimatedSessionSharer::frameTextureForSegment(
    const QVAnimatedSessionSegmentPlan& plan, const QVAnimatedSessionBackgroundType& background,
    const std::shared_ptr<MVTexture>& image) {
    // Works from its arguments alone, so the queued block can call it without keeping the sharer
    // alive.
    QVAnimatedSessionStepProcessor processor(image);
    processor.setType(plan.type);
    processor.setIndex(plan.index);
    processor.setCaption(plan.caption);
    processor.setDimension(kFrameDimension);
    processor.setBackgroundType(background);
    processor.process();
    return processor.output();
}

// One turn of an asynchronous loop: it queues a segment, and segmentDidFinish calls it again with
// the next index. Only one segment is in work at a time, which keeps videoSegments_ in plan order.
void QVAnimatedSessionSharer::generateVideoSegmentAtIndex(std::size_t index) {
    const std::size_t count = plan_.size();
    // Reported before the end test, so the bar also reaches the full share. With 5 segments, index
    // 2 reports 0.3 and index 5 reports 0.75.
    if (progress_) progress_(static_cast<double>(index) * kGeneratingShare / static_cast<double>(count));
    if (index >= count) {
        combineVideoSegments();
        return;
    }
    if (cancelled_) {
        finishGeneration(false, qv_errorWithCode(QVErrorCodeCancelled, std::nullopt));
        return;
    }
    const QVAnimatedSessionSegmentPlan plan = plan_[index];
    auto imageFile = project_->imageFileOfEditingStepAtIndex(plan.imageStep);
    if (!imageFile) {
        finishGeneration(false, qv_errorWithCodeUnderlyingError(QVErrorCodeSavingFailed, imageFile.error()));
        return;
    }
    if (!gpuQueue_) gpuQueue_ = MVGPUQueue::make(MVGLContext::currentContext());
    const QVAnimatedSessionBackgroundType background =
        settings_ ? settings_->backgroundType() : QVAnimatedSessionBackgroundType(QVAnimatedSessionBackgroundTypeLightBlur);
    // A null clip marks a segment that is not written. Its image is still loaded and its frame
    // drawn, so a failure there ends the generation all the same.
    auto clip = plan.duration > 0
                    ? QVFilePath::filePathWithPrefixPathType(QVFilePath::Temporary, pf::Uuid().string() + ".mp4")
                    : nullptr;
    std::weak_ptr<QVAnimatedSessionSharer> weakSelf = std::static_pointer_cast<QVAnimatedSessionSharer>(shared_from_this());
    // Everything the block uses is its own: the image is read, the frame drawn and the clip written
    // on the queue's context, and every texture goes there too. The end of the segment, good or
    // bad, goes back to the main thread exactly once.
    gpuQueue_->runAsync([weakSelf, index, plan, background, clip, file = *imageFile] {
        auto finish = [weakSelf, index, clip](bool written, const std::optional<pf::Error>& error) {
            pf::DispatchQueue::main()->async([weakSelf, index, clip, written, error] {
                if (auto self = weakSelf.lock()) {
                    self->segmentDidFinish(index, written ? clip : nullptr, error);
                    return;
                }
                // Nobody waits for the clip any more.
                std::error_code ignored;
                // `written` can be true only when there was a clip to encode into, so `clip` is
                // not null here.
                if (written)
                    if (auto path = clip->path()) std::filesystem::remove(*path, ignored);
            });
        };
        try {
            auto loaded = QVUndoStackImageClass::texture().createFromFilePath(file);
            auto image = loaded ? loaded->objectAs<MVTexture>() : nullptr;
            // Covers two cases: the file could not be loaded, which has its own error, or it
            // loaded as something other than a texture.
            if (!image) {
                finish(false, loaded ? qv_errorWithCode(QVErrorCodeLoadingFailed, "not an image: " + file) : loaded.error());
                return;
            }
            auto frame = frameTextureForSegment(plan, background, image);
            if (!frame) {
                finish(false,
                       qv_errorWithCode(QVErrorCodeProcessingFailed, "The frame of an editing step could not be drawn"));
                return;
            }
            if (!clip) {
                finish(false, std::nullopt);
                return;
            }
            QVAnimatedSessionSingleFrameVideoProducer producer(frame);
            producer.produceVideoAssetInPath(clip, plan.duration,
                                             [finish](bool success, const std::optional<pf::Error>& error) {
                                                 finish(success, error);
                                             });
        } catch (const std::exception& e) {
            // The encoder runs in a queued block: its failure ends the segment, nothing escapes.
            // What was thrown is a fault of the program, kept for the log; the person sharing is
            // told in words what did not work.
            MVLogError("Step %zu of the animated session could not be drawn: %s", index + 1, e.what());
            finish(false, qv_errorWithCode(QVErrorCodeProcessingFailed,
                                           "A step of the session could not be drawn into the video."));
        } catch (...) {
            finish(false, qv_errorWithCode(QVErrorCodeProcessingFailed, "the segment could not be made"));
        }
    });
}

void QVAnimatedSessionSharer::segmentDidFinish(std::size_t index, const std::shared_ptr<QVFilePath>& clip,
                                               const std::optional<pf::Error>& error) {
    // The clips of earlier segments are still in videoSegments_ at this point, and
    // finishGeneration deletes them.
    if (error) {
        finishGeneration(false, qv_errorWithCodeUnderlyingError(QVErrorCodeSavingFailed, error));
        return;
    }
    // Added before the next turn looks at cancelled_, so a clip finished after a cancel is on the
    // list and gets deleted with the others.
    if (clip) videoSegments_.push_back(clip);
    generateVideoSegmentAtIndex(index + 1);
}

void QVAnimatedSessionSharer::combineVideoSegments() {
    // Catches a cancel made during the last segment, because the end of the plan is tested before
    // cancelled_ in generateVideoSegmentAtIndex.
    if (cancelled_) {
        finishGeneration(false, qv_errorWithCode(QVErrorCodeCancelled, std::nullopt));
        return;
    }
    // Opening the segments reads every clip: that is done off the main thread too.
    std::weak_ptr<QVAnimatedSessionSharer> weakSelf = std::static_pointer_cast<QVAnimatedSessionSharer>(shared_from_this());
    pf::DispatchQueue::global()->async([weakSelf, segments = videoSegments_] {
        auto merger = std::make_shared<pf::Result<std::shared_ptr<QVAnimatedSessionVideoMerger>>>(
            qv_errorWithCode(QVErrorCodeSavingFailed, "the segments could not be opened"));
        try {
            *merger = QVAnimatedSessionVideoMerger::mergerWithSegments(segments);
        } catch (const std::exception& e) {
            // Opening the segments runs in a queued block: nothing thrown may escape it, and what
            // was thrown goes to the log, not to the person sharing.
            MVLogError("The clips of the animated session could not be opened: %s", e.what());
            *merger = qv_errorWithCode(QVErrorCodeSavingFailed, "The clips of the session could not be opened.");
        }
        // Without the sharer its release has removed the segments already.
        pf::DispatchQueue::main()->async([weakSelf, merger] {
            if (auto self = weakSelf.lock()) self->mergeOpenedSegments(*merger);
        });
    });
}

void QVAnimatedSessionSharer::mergeOpenedSegments(
    const pf::Result<std::shared_ptr<QVAnimatedSessionVideoMerger>>& merger) {
    // While the clips were being opened merger_ was not yet set, so cancelGeneration could only
    // raise the flag; it takes effect here.
    if (cancelled_) {
        finishGeneration(false, qv_errorWithCode(QVErrorCodeCancelled, std::nullopt));
        return;
    }
    if (!merger) {
        finishGeneration(false, merger.error());
        return;
    }
    // From here on cancelGeneration and the destructor can reach the merge.
    merger_ = *merger;
    merger_->setTransitionDuration(transitionDurationForCurrentSettings());
    merger_->setDelegate(std::static_pointer_cast<QVAnimatedSessionSharer>(shared_from_this()));
    std::weak_ptr<QVAnimatedSessionSharer> weakSelf = std::static_pointer_cast<QVAnimatedSessionSharer>(shared_from_this());
    // The callback carries its own copies of the file lists, since it may have to delete the files
    // after the sharer's members are gone. With the sharer alive, finishGeneration does the
    // deleting.
    merger_->mergeToVideoAssetInPath(videoPath_, [weakSelf, segments = videoSegments_, video = videoPath_](
                                                     bool success, const std::optional<pf::Error>& error) {
        if (auto self = weakSelf.lock()) {
            self->finishGeneration(success, error);
            return;
        }
        // The sharer went during the merge and left its files to this end: nobody shows the video.
        removeFiles(segments);
        removeFiles({video});
    });
}

void QVAnimatedSessionSharer::animatedSessionVideoMergerDidProgress(QVAnimatedSessionVideoMerger&, double progress) {
    // Maps the merge's 0 to 1 onto the last quarter of the bar: 0.5 becomes 0.875.
    if (progress_) progress_(kGeneratingShare + (1 - kGeneratingShare) * progress);
}

void QVAnimatedSessionSharer::cancelGeneration() {
    // The flag is read between segments and around the opening of the clips, so a segment already
    // on the GPU queue runs to its end first. It is not cleared again, so later generations on
    // this instance end as cancelled too.
    cancelled_ = true;
    if (merger_ && merger_->duringMerge()) merger_->cancelMerge();
}

QVAnimatedSessionSharer::~QVAnimatedSessionSharer() {
    // A running merge still reads the segments: its end removes them (and its video) instead.
    if (merger_ && merger_->duringMerge()) {
        // Weak pointers to this object have already expired, so the merge's callback takes its
        // branch without a sharer and deletes the files there. A segment still on the GPU queue
        // deletes its own clip in the same way.
        merger_->cancelMerge();
        return;
    }
    removeSegmentFiles();
}

void QVAnimatedSessionSharer::removeFiles(const std::vector<std::shared_ptr<QVFilePath>>& files) {
    for (const auto& file : files) {
        const auto path = file ? file->path() : std::nullopt;
        // The error_code overloads report a filesystem failure instead of throwing it, which
        // matters because the destructor comes through here.
        std::error_code ec;
        // The existence test comes first because remove also returns false for a file that is not
        // there, which would log a warning for nothing.
        if (path && std::filesystem::exists(*path, ec) && !std::filesystem::remove(*path, ec))
            MVLogWarning("Failed to remove animated session auxiliary file: %s: %s", path->c_str(), ec.message().c_str());
    }
}

void QVAnimatedSessionSharer::removeSegmentFiles() {
    removeFiles(videoSegments_);
    videoSegments_.clear();
}

// The common exit of a generation, whether merged, failed or cancelled. Files are cleaned up
// before the completion runs, so the callback finds the segments gone and, on failure, the video
// too.
void QVAnimatedSessionSharer::finishGeneration(bool success, const std::optional<pf::Error>& error) {
    removeSegmentFiles();
    if (!success && videoPath_) {
        std::error_code ignored;
        if (auto path = videoPath_->path()) std::filesystem::remove(*path, ignored);
    }
    // Moved out and cleared before the call: a second ending finds nothing to run, and a
    // completion that starts another generation does not have its new callback wiped afterwards.
    auto completion = std::move(generationCompletion_);
    generationCompletion_ = nullptr;
    if (completion) completion(success, error);
}
