#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {
class Timer;
class VideoSegmentMerger;
}  // namespace pf
class QVAnimatedSessionVideoMerger;
class QVFilePath;

class QVAnimatedSessionVideoMergerDelegate {
public:
    virtual ~QVAnimatedSessionVideoMergerDelegate() = default;
    // Progress from 0 to 1, strictly growing, on the main thread.
    virtual void animatedSessionVideoMergerDidProgress(QVAnimatedSessionVideoMerger& merger, double progress) = 0;
};

// Joins the animated session's segment clips into one H.264 MPEG-4 video at `fps` with
// cross-fades of `transitionDuration` (taken to the nearest 1/30 s; pf::VideoSegmentMerger has the
// timeline). The segments are read back from disk, so they are checked when the merger is made
// and a missing or damaged one is an error, not an assertion.
//
// A merge runs on a worker queue. A 0.05 s timer on the main run loop reads the count of written
// frames and tells the delegate of every growth; the merge checks for a cancel before every frame;
// the completion comes on the main queue, then the merger is idle again. Used from the main
// thread; the worker keeps what it reads alive itself, so the merger may go away meanwhile.
class QVAnimatedSessionVideoMerger : public pf::Object {
    PF_CLASS(QVAnimatedSessionVideoMerger, pf::Object)
public:
    using Completion = std::function<void(bool success, const std::optional<pf::Error>& error)>;

    // At least two segments, each one video track, all of one size; otherwise an error of code 9
    // whose underlying error says what is wrong.
    static pf::Result<std::shared_ptr<QVAnimatedSessionVideoMerger>> mergerWithSegments(
        const std::vector<std::shared_ptr<QVFilePath>>& segments);

    QVAnimatedSessionVideoMerger();
    ~QVAnimatedSessionVideoMerger() override;

    // Seconds, 0 to 60 (parameter assertion); 0.25 until set.
    double transitionDuration() const { return transitionDuration_; }
    void setTransitionDuration(double seconds);
    // 1 to 60 (parameter assertion); 30 until set.
    int fps() const { return fps_; }
    void setFps(int fps);
    pf::Size inputDimensions() const;
    // The transition on the timeline: whole thirtieths of a second, the nearest one.
    std::int64_t transitionNanoseconds() const;

    void setDelegate(const std::shared_ptr<QVAnimatedSessionVideoMergerDelegate>& delegate) { delegate_ = delegate; }

    // A second merge while one runs completes at once with code 7 "Concurrent merges are not
    // allowed", before anything at its path is touched. Then a file at the path is removed (its
    // removal error ends the merge), and the export starts. Cancelled: code 0; failed: code 9 with
    // the cause underneath; the output file is removed on every failure.
    void mergeToVideoAssetInPath(const std::shared_ptr<QVFilePath>& path, Completion completion);
    // Stops a running merge (it ends with code 0); nothing when idle.
    void cancelMerge();
    bool duringMerge() const { return static_cast<bool>(running_); }

private:
    struct Running;
    void updateDelegateOnProgress();

    std::shared_ptr<pf::VideoSegmentMerger> segments_;
    double transitionDuration_ = 0.25;
    int fps_ = 30;
    std::weak_ptr<QVAnimatedSessionVideoMergerDelegate> delegate_;
    std::shared_ptr<Running> running_;
    double lastUpdatedProgress_ = 0;
};
