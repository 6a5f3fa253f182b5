#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/export/QVAnimatedSessionBackgroundType.h"
#include "app/export/animated/QVAnimatedSessionPreviewViewController.h"
#include "app/export/animated/QVAnimatedSessionVideoMerger.h"
#include "app/export/sharers/QVSharer.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "platform/runtime/ClassDescription.h"

class MVGPUQueue;
class MVTexture;
class QVAnimatedSessionSettings;
class QVFilePath;
class QVPhotosFetchingAdapter;
class QVProject;
namespace pf {
class PhotoLibrary;
}

// One segment of the animated session as the sharer plans it.
struct QVAnimatedSessionSegmentPlan {
    // The editing step whose image the segment shows.
    std::size_t imageStep = 0;
    // The step processor's `type` (0 when the frames carry no captions) and `index`.
    std::uint64_t type = 0;
    std::uint64_t index = 0;
    std::string caption;
    // Seconds; a segment of 0 or less is not written.
    double duration = 0;

    bool operator==(const QVAnimatedSessionSegmentPlan&) const = default;
};

// The animated-session video of one project: the finished picture, the unedited one, the picture
// after every editing step and the finished one again, each a 640-pixel still segment
// (QVAnimatedSessionStepProcessor, then QVAnimatedSessionSingleFrameVideoProducer into the
// temporary folder), joined with cross-fades by QVAnimatedSessionVideoMerger into "Quarvel<n>.mp4".
// Step duration, captions and background come from the animated-session settings.
//
// Segments are made one after another on the GPU queue (a context of its own in the app's share
// group): each step's image is read from its file, its frame drawn and its clip encoded there, and
// the main thread only hears that the segment is done, so the preview goes on while they are made.
// Progress runs 0 to 0.75 while they are made and 0.75 to 1 during the merge. Every segment file written is
// removed on every way out: after the merge, on a failure, on a cancel and when the sharer is
// released mid-way (a merge still running then removes them, and its video, when it ends). The generation's
// completion runs exactly once; after a cancel it is the code-0 error.
//
// A share presents the preview screen, generates the video once the screen is on, hands it to the
// screen, and ends when the screen reports its close (or the generation fails): the screen is
// dismissed, the video removed (after a camera-roll write of it still running) and the completion
// called, all exactly once; reports that come after the end are dropped.
class QVAnimatedSessionSharer : public QVSharer,
                                public QVAnimatedSessionVideoMergerDelegate,
                                public QVAnimatedSessionPreviewViewControllerDelegate {
    PF_CLASS(QVAnimatedSessionSharer, QVSharer)
public:
    using QVSharer::QVSharer;
    using Completion = std::function<void(bool success, const std::optional<pf::Error>& error)>;
    // How long the program's end waits for a render, a segment (a step's picture drawn and encoded).
    static constexpr double kSecondsASegmentAtExit = 5;
    ~QVAnimatedSessionSharer() override;

    static std::string name() { return "Animate Session"; }
    static bool isAvailable() { return true; }
    // Exactly one asset whose project has at least one edit.
    static bool isEnabledForAssets(const QVSharerAssets& assets);
    static std::shared_ptr<QVProject> projectFromAsset(const std::shared_ptr<QVAssetFront>& asset);

    // ---- the rules of the segment plan ----
    // The settings' step duration; 1 s for 0.
    double stepDurationForCurrentSettings() const;
    // 0.18 s when the step duration is at least 1 s, else 0.
    double transitionDurationForCurrentSettings() const;
    bool shouldAddTransitionDurationToStepDuration() const;
    // Captions on, and every editing step from 1 on has a stored description.
    bool shouldAddCaptionsForProject(const QVProject& project) const;
    std::vector<QVAnimatedSessionSegmentPlan> segmentPlanForProject(const QVProject& project) const;

    // Builds every segment and joins them into videoPath(). `progress` (may be empty) hears the
    // bar's value.
    void generateVideoFromProject(const std::shared_ptr<QVProject>& project, std::function<void(double)> progress,
                                  Completion completion);
    // Stops the generation at the next segment, or the running merge; it ends with code 0.
    void cancelGeneration();
    bool cancelled() const { return cancelled_; }

    const std::shared_ptr<QVFilePath>& videoPath() const { return videoPath_; }
    const std::vector<std::shared_ptr<QVFilePath>>& videoSegments() const { return videoSegments_; }
    const std::shared_ptr<QVAnimatedSessionVideoMerger>& merger() const { return merger_; }
    const std::shared_ptr<QVAnimatedSessionSettings>& animatedSessionSettings() const { return settings_; }
    void setAnimatedSessionSettings(std::shared_ptr<QVAnimatedSessionSettings> settings) {
        settings_ = std::move(settings);
    }
    // The queue the segments are made on; the app's GPU queue when injected, else one of the
    // sharer's own over the context current when the generation starts.
    const std::shared_ptr<MVGPUQueue>& gpuQueue() const { return gpuQueue_; }
    void setGpuQueue(std::shared_ptr<MVGPUQueue> queue) { gpuQueue_ = std::move(queue); }

    void animatedSessionVideoMergerDidProgress(QVAnimatedSessionVideoMerger& merger, double progress) override;

    // ---- one share ----
    // Unauthorized photo access: the restricted or no-permissions alert, and NO with code 9.
    void shareWithCompletion(QVSharerCompletion completion, const std::shared_ptr<QVSharerDelegate>& delegate) override;
    void alertUnauthorizedPhotoLibraryForDelegate(const std::shared_ptr<QVSharerDelegate>& delegate);
    void previewViewControllerDidClose(QVAnimatedSessionPreviewViewController& controller) override;
    // Ends the share once: dismisses the preview, removes the video, calls the completion.
    void dismissWithSuccess(bool success, const std::optional<pf::Error>& error);
    const std::shared_ptr<QVAnimatedSessionPreviewViewController>& previewViewController() const {
        return previewViewController_;
    }
    const std::shared_ptr<QVPhotosFetchingAdapter>& fetchingAdapter() const { return fetchingAdapter_; }
    bool shareEnded() const { return shareEnded_; }

    static void describe(pf::ClassDescription<QVAnimatedSessionSharer>& d);

protected:
    void share() override {}
    void sharerDidInitialize() override;

private:
    void generateVideoSegmentAtIndex(std::size_t index);
    void combineVideoSegments();
    // On the main thread once the segments are opened (or could not be).
    void mergeOpenedSegments(const pf::Result<std::shared_ptr<QVAnimatedSessionVideoMerger>>& merger);
    void finishGeneration(bool success, const std::optional<pf::Error>& error);
    void removeSegmentFiles();
    static void removeFiles(const std::vector<std::shared_ptr<QVFilePath>>& files);
    // The segment's frame over the step's image; runs on any thread with a GL context current.
    static std::shared_ptr<MVTexture> frameTextureForSegment(const QVAnimatedSessionSegmentPlan& plan,
                                                             const QVAnimatedSessionBackgroundType& background,
                                                             const std::shared_ptr<MVTexture>& image);
    // The end of one segment, on the main thread: `clip` is added when written, a failure ends the
    // generation.
    void segmentDidFinish(std::size_t index, const std::shared_ptr<QVFilePath>& clip,
                          const std::optional<pf::Error>& error);

    std::shared_ptr<QVAnimatedSessionSettings> settings_;
    std::shared_ptr<MVGPUQueue> gpuQueue_;
    std::shared_ptr<QVProject> project_;
    std::vector<QVAnimatedSessionSegmentPlan> plan_;
    std::vector<std::shared_ptr<QVFilePath>> videoSegments_;
    std::shared_ptr<QVFilePath> videoPath_;
    std::shared_ptr<QVAnimatedSessionVideoMerger> merger_;
    std::function<void(double)> progress_;
    Completion generationCompletion_;
    // Held from the start of a render until it ends: the program's end waits for it.
    std::shared_ptr<QVWorkInFlight::Token> renderWork_;
    bool cancelled_ = false;
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter_;
    std::shared_ptr<pf::PhotoLibrary> photoLibrary_;
    std::shared_ptr<QVAnimatedSessionPreviewViewController> previewViewController_;
    QVSharerCompletion shareCompletion_;
    bool shareEnded_ = false;
};
