/*
 * Checks the making of an animated session video from the plan down to the file: which segments a
 * project yields, the render through the GPU queue and the merge, and what remains in the
 * temporary folder afterwards. The fixture builds small projects and sharers with settings of
 * their own. The render tests start a generation, turn the main run loop or wait for the work in
 * flight until the completion has come, and then inspect the files. The callbacks write to locals
 * of the test by reference, so a test has to see the completion before it returns.
 */
#include "app/export/animated/QVAnimatedSessionSharer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

extern "C" {
#include <libavutil/frame.h>
}
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/export/animated/QVAnimatedSessionSingleFrameVideoProducer.h"
#include "app/export/animated/QVAnimatedSessionStepProcessor.h"
#include "app/export/animated/QVAnimatedSessionVideoMerger.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/media/VideoFileReader.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/settings/QVAnimatedSessionSettings.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "tests/app/export/SharerTestSupport.h"
#include "tests/support/MediaTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVAnimatedSessionSharerTests_ {

// The segments and the finished video both land in the temporary folder, so the list of .mp4 names
// there shows whether a render has tidied up after itself.
class QVAnimatedSessionSharerTest : public sharertest::SharerTest {
protected:
    // A project of the photo with one edit per description (nullopt: an edit without one).
    std::shared_ptr<QVProject> projectWithEdits(const std::vector<std::optional<std::string>>& descriptions) {
        // The first push is the step "Original", so n descriptions give n + 1 steps: one
        // description leaves the project at step count 2, with image step 0 the original and image
        // step 1 the edit.
        auto project = QVProject::initWithSourceAsset(photoAsset("building.jpg"));
        const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
        cv::Mat small, rgba;
        // The pushed pictures are only 80 by 60, which keeps the edits cheap; the video's size
        // does not follow from them.
        cv::resize(bgr, small, {80, 60}, 0, 0, cv::INTER_AREA);
        cv::cvtColor(small, rgba, cv::COLOR_BGR2RGBA);
        EXPECT_TRUE(project->pushEdit(MVTexture::textureWithImage(rgba), std::string("Original")).ok());
        int shade = 0;
        for (const auto& description : descriptions) {
            cv::Mat edited = rgba.clone();
            // Raises the red channel of a fresh copy of the original by 40 for the first edit, 80
            // for the second and so on, so the steps differ from each other. The saturating cast
            // stops at 255 where plain addition would wrap around to dark values.
            edited.forEach<cv::Vec4b>([shade](cv::Vec4b& p, const int*) { p[0] = cv::saturate_cast<uchar>(p[0] + 40 + shade); });
            shade += 40;
            EXPECT_TRUE(project->pushEdit(MVTexture::textureWithImage(edited), description).ok());
        }
        return project;
    }
    // Hands the sharer a settings object of its own, so the outcome depends on the two arguments.
    // The photo given here only serves to construct the sharer; the project to render is passed to
    // each call.
    std::shared_ptr<QVAnimatedSessionSharer> sharerWith(double stepDuration, bool captions) {
        auto sharer = QVSharer::initWithAssets<QVAnimatedSessionSharer>({photo("building.jpg")});
        auto settings = std::make_shared<QVAnimatedSessionSettings>();
        settings->setStepDuration(stepDuration);
        settings->setAddCaptions(captions);
        sharer->setAnimatedSessionSettings(settings);
        return sharer;
    }
    std::vector<std::string> temporaryMovies() const {
        std::vector<std::string> movies;
        for (const auto& name : temporaryFileNames())
            if (name.ends_with(".mp4")) movies.push_back(name);
        return movies;
    }
};

}  // namespace QVAnimatedSessionSharerTests_
}  // namespace

using namespace QVAnimatedSessionSharerTests_;

TEST_F(QVAnimatedSessionSharerTest, SegmentPlansFollowTheSettingsAndTheStoredDescriptions) {
    auto oneEdit = projectWithEdits({std::string("Adjust")});
    ASSERT_EQ(oneEdit->currentEditingStep(), 2u);
    using Plan = QVAnimatedSessionSegmentPlan;
    struct Case {
        const char* what;
        double stepDuration;
        bool captions;
        std::shared_ptr<QVProject> project;
        std::vector<Plan> expected;
    };
    auto missing = projectWithEdits({std::nullopt});
    // Segment 2 is the Adjust step: the opening comes first, then the original. Its caption is
    // taken from the sharer itself, so the table does not fix the wording and the test only
    // demands that it is not empty.
    const std::string adjust = sharerWith(1, true)->segmentPlanForProject(*oneEdit)[2].caption;
    EXPECT_FALSE(adjust.empty());
    // A plan shows the finished picture, then each step, then the finished picture again; the
    // fields are image step, type, index, caption and duration. With captions and a step of 1 s
    // the opening lasts 1 + 0.18 s and each step 1 + 2 * 0.18 s. One step without a description
    // turns the type of all segments to 0, as captions off does, but keeps the longer durations.
    const Case cases[] = {
        {"one edit", 1.0, true, oneEdit,
         {Plan{1, 3, 0, "Edited", 1.18}, Plan{0, 2, 0, "Original", 1.36}, Plan{1, 1, 1, adjust, 1.36},
          Plan{1, 3, 2, "Edited", 0.36}}},
        {"duration 0 is 1 s", 0.0, true, oneEdit,
         {Plan{1, 3, 0, "Edited", 1.18}, Plan{0, 2, 0, "Original", 1.36}, Plan{1, 1, 1, adjust, 1.36},
          Plan{1, 3, 2, "Edited", 0.36}}},
        {"below 1 s: no transitions, last skipped", 0.5, true, oneEdit,
         {Plan{1, 3, 0, "Edited", 0.5}, Plan{0, 2, 0, "Original", 0.5}, Plan{1, 1, 1, adjust, 0.5},
          Plan{1, 3, 2, "Edited", 0.0}}},
        {"captions off", 1.0, false, oneEdit,
         {Plan{1, 0, 0, "Edited", 1.0}, Plan{0, 0, 0, "Original", 1.0}, Plan{1, 0, 1, adjust, 1.0},
          Plan{1, 0, 2, "Edited", 0.36}}},
        {"a step without description", 1.0, true, missing,
         {Plan{1, 0, 0, "Edited", 1.18}, Plan{0, 0, 0, "Original", 1.36}, Plan{1, 0, 1, "", 1.36},
          Plan{1, 0, 2, "Edited", 0.36}}},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, since all cases run through the same checks.
        SCOPED_TRACE(c.what);
        const auto plan = sharerWith(c.stepDuration, c.captions)->segmentPlanForProject(*c.project);
        ASSERT_EQ(plan.size(), c.expected.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].imageStep, c.expected[i].imageStep) << i;
            EXPECT_EQ(plan[i].type, c.expected[i].type) << i;
            EXPECT_EQ(plan[i].caption, c.expected[i].caption) << i;
            EXPECT_NEAR(plan[i].duration, c.expected[i].duration, 1e-9) << i;
            // The index is checked against the position: segment 1 has index 0, segment 2 has
            // index 1. The opening is left out, because i - 1 would wrap around for i = 0.
            if (i > 0) {
                EXPECT_EQ(plan[i].index, i - 1);
            }
        }
    }
    // The sharer is offered for exactly one project that has an edit; a plain photo, two projects
    // at once and a project without any step pushed are refused.
    EXPECT_TRUE(QVAnimatedSessionSharer::isEnabledForAssets({front(oneEdit)}));
    EXPECT_FALSE(QVAnimatedSessionSharer::isEnabledForAssets({photo("building.jpg")}));
    EXPECT_FALSE(QVAnimatedSessionSharer::isEnabledForAssets({front(oneEdit), front(missing)}));
    EXPECT_FALSE(QVAnimatedSessionSharer::isEnabledForAssets({front(QVProject::initWithSourceAsset(photoAsset("fruits.jpg")))}));
}

TEST_F(QVAnimatedSessionSharerTest, MakesTheVideoOfAProjectWithGrowingProgressAndLeavesNoSegments) {
    auto project = projectWithEdits({std::string("Adjust"), std::string("Clarity")});
    auto sharer = sharerWith(1.0, true);
    std::vector<double> progress;
    int calls = 0;
    std::optional<pf::Error> error;
    bool success = false;
    sharer->generateVideoFromProject(project, [&](double p) { progress.push_back(p); },
                                     [&](bool ok, const std::optional<pf::Error>& e) {
                                         ++calls;
                                         success = ok;
                                         error = e;
                                     });
    // Frames, segments and merge are all made within this wait, hence the generous limit.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return calls > 0; }, 120));
    ASSERT_TRUE(success) << (error ? error->debugDescription() : "");
    ASSERT_TRUE(sharer->videoPath());
    const auto video = *sharer->videoPath()->path();
    EXPECT_EQ(std::filesystem::path(video).filename().string(), "Quarvel1.mp4");
    // The comparison is with the whole list, so a segment file left behind fails it as surely as a
    // missing video.
    EXPECT_EQ(temporaryMovies(), std::vector<std::string>{"Quarvel1.mp4"});
    // Growing, first the segments' share then the merge's.
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](double p) { return p > 0.75; }));
    EXPECT_LE(progress.back(), 1.0);
    // Turns the loop a little longer after the completion, so that a second call of it would be
    // counted.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.1);
    EXPECT_EQ(calls, 1);
    // Everything above needs no outside tool, so without ffprobe the test has still checked the
    // render, its progress and its files.
    if (!qvtest::ffmpegToolsAvailable()) {
        QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe is not installed");
        return;
    }
    const auto probed = qvtest::probeVideo(video);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codec, "h264");
    EXPECT_EQ(probed->width, 640);
    EXPECT_EQ(probed->height, 640);
    EXPECT_EQ(probed->frameRate, "30/1");
    // Five segments, the opening, three steps and the closing, overlap at four joins of 5 frames
    // at 30 frames a second: 5.62 s less 0.667 s is about 4.953 s.
    EXPECT_NEAR(probed->duration, 1.18 + 1.36 * 3 + 0.36 - 4 * 5.0 / 30.0, 2e-3);
}

// The program ends (its window closed) while a render runs: its end waits for the render, whose
// video is then whole, and no segment stays behind.
TEST_F(QVAnimatedSessionSharerTest, TheProgramsEndWaitsForARenderAndItsVideoIsWhole) {
    auto project = projectWithEdits({std::string("Adjust"), std::string("Clarity")});
    auto sharer = sharerWith(1.0, true);
    int calls = 0;
    bool success = false;
    // Generation also runs without a progress callback.
    sharer->generateVideoFromProject(project, nullptr, [&](bool ok, const std::optional<pf::Error>&) {
        ++calls;
        success = ok;
    });
    // The work is registered before generateVideoFromProject returns, as no loop has been turned
    // yet.
    EXPECT_EQ(QVWorkInFlight::pending(), std::vector<std::string>{"rendering an animated session"});
    ASSERT_TRUE(QVWorkInFlight::finishBeforeExit());
    // The test turns no run loop of its own, so the completion must have been delivered inside
    // finishBeforeExit.
    EXPECT_EQ(calls, 1) << "the render ended within the program's end";
    EXPECT_TRUE(success);
    EXPECT_TRUE(QVWorkInFlight::pending().empty());
    EXPECT_EQ(temporaryMovies(), std::vector<std::string>{"Quarvel1.mp4"});
    if (!qvtest::ffmpegToolsAvailable()) {
        QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe is not installed");
        return;
    }
    const auto probed = qvtest::probeVideo(*sharer->videoPath()->path());
    ASSERT_TRUE(probed) << "the video is whole";
    EXPECT_NEAR(probed->duration, 1.18 + 1.36 * 3 + 0.36 - 4 * 5.0 / 30.0, 2e-3);
}

// A cancelled render gives its token back as it ends.
TEST_F(QVAnimatedSessionSharerTest, ACancelledRenderIsNoWorkUnderWay) {
    auto project = projectWithEdits({std::string("Adjust")});
    auto sharer = sharerWith(1.0, true);
    int calls = 0;
    sharer->generateVideoFromProject(project, nullptr, [&](bool, const std::optional<pf::Error>&) { ++calls; });
    // Makes sure the token was taken at all; otherwise the empty list at the end would prove
    // nothing.
    ASSERT_FALSE(QVWorkInFlight::pending().empty());
    // Cancelling does not replace the completion: it still has to come, and the wait below depends
    // on that.
    sharer->cancelGeneration();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return calls > 0; }, 120));
    EXPECT_TRUE(QVWorkInFlight::pending().empty());
}

// The segments are made on the GPU queue: while it is held back the main thread goes on and
// nothing is written; once it runs, the video's first picture is the frame the step processor
// draws on the main context for the finished picture.
TEST_F(QVAnimatedSessionSharerTest, SegmentsAreMadeOnTheGPUQueueWhileTheMainThreadGoesOn) {
    auto project = projectWithEdits({std::string("Adjust")});
    auto sharer = sharerWith(1.0, true);
    // A queue of the test's own, set before the generation starts, so that it can be held back
    // without stopping the main thread.
    auto queue = MVGPUQueue::make(MVGLContext::currentContext());
    sharer->setGpuQueue(queue);
    queue->pauseWhileBlocking();
    int calls = 0;
    bool success = false;
    std::optional<pf::Error> error;
    sharer->generateVideoFromProject(project, nullptr, [&](bool ok, const std::optional<pf::Error>& e) {
        ++calls;
        success = ok;
        error = e;
    });
    bool mainWentOn = false;
    pf::DispatchQueue::main()->async([&] { mainWentOn = true; });
    // The condition never holds, so the loop turns for the full 0.3 s: long enough for the block
    // on the main queue to run and for a stray segment to appear.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
    EXPECT_TRUE(mainWentOn);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(temporaryMovies().empty()) << "no segment is written while the queue is held back";
    // From here the segments can be made; without this the wait below could only run out.
    queue->resume();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return calls > 0; }, 120));
    ASSERT_TRUE(success) << (error ? error->debugDescription() : "");

    auto edited = project->editedImage();
    ASSERT_TRUE(edited);
    // Repeats the opening segment's settings on the main context: the finished picture, the type
    // for edited, its caption and the side of 640 that the video has.
    QVAnimatedSessionStepProcessor processor(*edited);
    processor.setType(QVAnimatedSessionStepTypeEdited);
    processor.setCaption("Edited");
    processor.setDimension(640);
    processor.process();
    cv::Mat expected;
    cv::cvtColor(processor.output()->image(), expected, cv::COLOR_RGBA2RGB);
    auto reader = pf::VideoFileReader::open(*sharer->videoPath()->path(), pf::VideoFileReader::Layout::RGBA, {});
    ASSERT_TRUE(reader);
    ASSERT_TRUE((*reader)->readNextFrame().valueOr(false));
    const AVFrame* frame = (*reader)->frame();
    cv::Mat first;
    // The Mat only wraps the reader's frame, with linesize as the row step because rows may be
    // padded. The conversion drops alpha and writes into first, which then no longer depends on
    // the reader's buffer.
    cv::cvtColor(cv::Mat(frame->height, frame->width, CV_8UC4, frame->data[0], frame->linesize[0]), first,
                 cv::COLOR_RGBA2RGB);
    // The sizes are asserted before the norm, which needs two pictures of the same size.
    ASSERT_EQ(first.size(), expected.size());
    // H.264 at the merger's quality: a few levels on average, far from a blank or shifted frame.
    EXPECT_LT(cv::norm(first, expected, cv::NORM_L1) / double(first.total() * 3), 4.0);
}

TEST_F(QVAnimatedSessionSharerTest, ACancelDuringTheMergeEndsOnceWithCodeZeroAndRemovesEveryFile) {
    auto project = projectWithEdits({std::string("Adjust")});
    auto sharer = sharerWith(1.0, true);
    int calls = 0;
    std::optional<pf::Error> error;
    sharer->generateVideoFromProject(project,
                                     [&](double p) {
                                         // Progress above 0.75 belongs to the merge, so the cancel
                                         // comes after the segments have been made. The check of
                                         // cancelled keeps later progress calls from cancelling
                                         // again.
                                         if (p > 0.75 && !sharer->cancelled()) sharer->cancelGeneration();
                                     },
                                     [&](bool ok, const std::optional<pf::Error>& e) {
                                         ++calls;
                                         EXPECT_FALSE(ok);
                                         error = e;
                                     });
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return calls > 0; }, 120));
    // Leaves time for a second completion or a file written late, either of which the checks below
    // would show.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QVErrorDomain);
    EXPECT_EQ(error->code(), QVErrorCodeCancelled);
    EXPECT_TRUE(temporaryMovies().empty());
    // The sharer must also forget its segments, not just remove their files.
    EXPECT_TRUE(sharer->videoSegments().empty());
}

TEST_F(QVAnimatedSessionSharerTest, MergerRefusesBadSegmentsAndAConcurrentMergeWithoutTouchingTheRunningOnesFile) {
    auto texture = MVTexture::textureWithImage(cv::Mat(64, 64, CV_8UC4, cv::Scalar(200, 60, 30, 255)));
    std::vector<std::shared_ptr<QVFilePath>> segments;
    for (int i = 0; i < 2; ++i) {
        segments.push_back(QVFilePath::filePathWithPrefixPathType(QVFilePath::Temporary, "segment" + std::to_string(i) + ".mp4"));
        bool done = false;
        // done takes the value of ok, so a failed production leaves it false and the wait below
        // runs out and fails the test.
        QVAnimatedSessionSingleFrameVideoProducer(texture).produceVideoAssetInPath(
            segments.back(), 2.0, [&](bool ok, const std::optional<pf::Error>&) { done = ok; });
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return done; }, 20));
    }
    // Too few, or a missing file: an error of code 9, no assertion.
    for (const auto& bad : {std::vector<std::shared_ptr<QVFilePath>>{segments[0]},
                            std::vector<std::shared_ptr<QVFilePath>>{
                                segments[0], QVFilePath::filePathWithPrefixPathType(QVFilePath::Temporary, "gone.mp4")}}) {
        // The first list has one segment where a merge needs two; the second names a file that was
        // not written. Both are refused when the merger is made, before any output exists.
        auto refused = QVAnimatedSessionVideoMerger::mergerWithSegments(bad);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code(), QVErrorCodeSavingFailed);
    }
    auto merger = QVAnimatedSessionVideoMerger::mergerWithSegments(segments);
    ASSERT_TRUE(merger);
    EXPECT_EQ((*merger)->inputDimensions(), (pf::Size{64, 64}));
    EXPECT_DOUBLE_EQ((*merger)->transitionDuration(), 0.25);
    (*merger)->setTransitionDuration(0.18);
    // The duration is cut to whole frames: 0.18 s at 30 frames a second is 5.4 frames, so 5 are
    // used, which is 166,666,666 ns in integer arithmetic.
    EXPECT_EQ((*merger)->transitionNanoseconds(), 5 * 1000000000LL / 30);
    const auto output = QVFilePath::filePathWithPrefixPathType(QVFilePath::Temporary, "merged.mp4");
    int firstCalls = 0, secondCalls = 0;
    bool firstOk = false;
    std::optional<pf::Error> secondError;
    (*merger)->mergeToVideoAssetInPath(output, [&](bool ok, const std::optional<pf::Error>&) {
        ++firstCalls;
        firstOk = ok;
    });
    // No loop has been turned since the call, so the merger counts as busy from the moment
    // mergeToVideoAssetInPath returns. That is what the second call runs into.
    EXPECT_TRUE((*merger)->duringMerge());
    (*merger)->mergeToVideoAssetInPath(output, [&](bool ok, const std::optional<pf::Error>& e) {
        ++secondCalls;
        EXPECT_FALSE(ok);
        secondError = e;
    });
    // Asserted before the loop turns again: the refusal is reported within the call itself, and
    // its code differs from the one for bad segments.
    ASSERT_EQ(secondCalls, 1);
    ASSERT_TRUE(secondError);
    EXPECT_EQ(secondError->code(), QVErrorCodeProcessingFailed);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return firstCalls > 0; }, 60));
    // Both calls named the same output, so the first merge ending well, with a readable file of
    // full length, shows that the refused one left that file alone.
    EXPECT_TRUE(firstOk);
    EXPECT_FALSE((*merger)->duringMerge());
    auto reader = pf::VideoFileReader::open(*output->path(), pf::VideoFileReader::Layout::YUV420P, {});
    ASSERT_TRUE(reader);
    // Two segments of 2 s overlap in one join of 5 frames: 4 s less 0.1667 s is about 3.8333 s,
    // checked to a tenth of a millisecond.
    EXPECT_NEAR(static_cast<double>((*reader)->durationNanoseconds()), 4e9 - 5e9 / 30, 1e5);
    // Cancelling when idle does nothing.
    (*merger)->cancelMerge();
    EXPECT_FALSE((*merger)->duringMerge());
}
