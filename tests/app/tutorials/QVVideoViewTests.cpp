/*
 * Plays short generated clips in the video view and checks what its delegate hears and which
 * picture its layer shows. Loading and decoding run in real time, while playback time comes from a
 * manual clock, so each test waits for the load and then moves the clock one picture at a time.
 * With 10 pictures per second a step is 0.1 s, and the step on which a clip ends can be counted
 * exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "app/tutorials/QVVideoView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/render/PlayerLayer.h"
#include "tests/platform/foundation/ManualClockFixture.h"
#include "tests/support/MediaTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVVideoViewTests_ {

// Keeps the notices in order of arrival, so that a test can check both their order and their
// number. Errors are also kept whole, for their domain and code.
struct Recorder : QVVideoViewDelegate {
    void videoDidLoad(QVVideoView&) override { events.push_back("load"); }
    void videoError(QVVideoView&, const pf::Error& error) override {
        events.push_back("error");
        errors.push_back(error);
    }
    void videoDidEndPlayback(QVVideoView&) override { events.push_back("end"); }
    int count(const std::string& what) const { return static_cast<int>(std::count(events.begin(), events.end(), what)); }

    std::vector<std::string> events;
    std::vector<pf::Error> errors;
};

pf::Url fileURL(const std::filesystem::path& path) {
    return pf::Url::fromUnescapedString("file://" + path.string()).value();
}

class QVVideoViewTest : public qvtest::ManualClockTest {
protected:
    void SetUp() override {
        if (!qvtest::ffmpegToolsAvailable()) QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe and ffmpeg are not installed");
        // Three pictures at 10 per second: 0.3 s.
        ASSERT_TRUE(qvtest::makeTestSourceClip(threeFrames, 160, 120, 10, 3));
        view = QVVideoView::make(pf::Rect::make(0, 0, 200, 200));
        view->setDelegate(recorder);
    }

    // The ASSERT leaves only this helper: after a timeout the calling test goes on, and its later
    // checks may fail as well.
    void waitUntil(const std::function<bool()>& condition) {
        ASSERT_TRUE(pf::RunLoop::main()->runUntil(condition, 20.0));
    }
    void waitForLoads(int loads) {
        // Counts loads and errors together since the start of the test, not since the last URL.
        // The second clip of a test therefore waits for 2, even if the first one failed.
        waitUntil([&] { return recorder->count("load") + recorder->count("error") >= loads; });
    }
    // One picture of the clip's rate, once the decoder is ready for it.
    void step(double seconds = 0.1) {
        auto player = view->player();
        // The clock must not run ahead of the decoder, which needs real time. The run loop is
        // emptied before the clock moves, so that pending work sees the old time, and again
        // afterwards, so that the new picture and any end notice have arrived when step returns.
        waitUntil([&] { return player->isPlaybackLikelyToKeepUp(); });
        pf::RunLoop::main()->runUntilIdle();
        clock->advance(seconds);
        pf::RunLoop::main()->runUntilIdle();
    }
    const std::shared_ptr<pf::Image>& shown() const {
        return view->layer()->contents();
    }

    qvtest::TemporaryDirectory dir{"video-view"};
    // Built from dir, so it has to stay declared after it.
    std::filesystem::path threeFrames = dir.path() / "three.mp4";
    std::shared_ptr<QVVideoView> view;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(QVVideoViewTest, StartsEmptyAndLooping) {
    auto bare = QVVideoView::make();
    EXPECT_TRUE(bare->loop());
    EXPECT_FALSE(bare->player());
    EXPECT_FALSE(bare->videoURL());
    EXPECT_EQ(bare->layer()->contentsGravity(), pf::ContentsGravity::ResizeAspect);
    bare->play();  // nothing to play
    EXPECT_FALSE(bare->layer()->contents());
}

// Looping, every pass ends with one notice and starts again from the first picture, which the
// layer shows.
TEST_F(QVVideoViewTest, LoopsWithOneEndNoticePerPass) {
    view->setVideoURL(fileURL(threeFrames));
    view->play();  // before readiness: it plays once ready
    waitForLoads(1);
    ASSERT_EQ(recorder->events, std::vector<std::string>{"load"});
    ASSERT_TRUE(shown());
    // A deep copy of the pixels, so that the reference picture cannot change along with the image
    // on show.
    const cv::Mat first = shown()->mat().clone();
    EXPECT_EQ(shown(), view->player()->currentImage());
    for (int pass = 1; pass <= 3; ++pass) {
        step();
        EXPECT_GT(cv::norm(shown()->mat(), first, cv::NORM_INF), 0) << "pass " << pass;
        // The second step reaches 0.2 s, the last picture, and the pass is not over yet. The third
        // reaches 0.3 s, the end of the clip: one more notice, and the time is back at 0.
        step();
        EXPECT_EQ(recorder->count("end"), pass - 1);
        step();
        EXPECT_EQ(recorder->count("end"), pass);
        EXPECT_TRUE(view->player()->isPlaying());
        EXPECT_NEAR(view->player()->currentTime(), 0.0, 1e-9);
        // The time is back at once, but the first picture may have to be decoded again, so the
        // test waits for it. A norm of 0 means that every pixel is equal.
        waitUntil([&] { return cv::norm(shown()->mat(), first, cv::NORM_INF) == 0; });
    }
    EXPECT_EQ(recorder->count("load"), 1);
}

TEST_F(QVVideoViewTest, WithoutLoopStopsOnTheLastPicture) {
    view->setLoop(false);
    view->setVideoURL(fileURL(threeFrames));
    waitForLoads(1);
    view->play();
    step();
    step();
    // Copies the pointer although shown() returns a reference, so it goes on naming this picture
    // whatever the layer shows later.
    const auto last = shown();
    step();
    EXPECT_EQ(recorder->count("end"), 1);
    EXPECT_FALSE(view->player()->isPlaying());
    // A whole second past the end brings neither a second notice nor another picture.
    step(1.0);
    EXPECT_EQ(recorder->count("end"), 1);
    EXPECT_EQ(shown(), last);
}

// A new URL pauses and replaces the old player; the old clip's end never reaches the delegate.
TEST_F(QVVideoViewTest, ReplacedClipReportsNoEnd) {
    const auto longer = dir.path() / "longer.mp4";
    // Ten pictures last 1 s. The four steps below take the new clip only to 0.4 s, while the old
    // one, at 0.2 s, passes its end on the first of them. An end notice could thus come only from
    // the old clip.
    ASSERT_TRUE(qvtest::makeTestSourceClip(longer, 320, 240, 10, 10));
    view->setVideoURL(fileURL(threeFrames));
    waitForLoads(1);
    view->play();
    step();
    step();
    auto old = view->player();
    view->setVideoURL(fileURL(longer));
    EXPECT_FALSE(old->isPlaying());
    EXPECT_NE(view->player(), old);
    old->play();  // even if someone else plays it on to its end
    waitForLoads(2);
    view->play();
    for (int i = 0; i < 4; ++i) step();
    EXPECT_EQ(recorder->count("end"), 0);
    EXPECT_EQ(recorder->count("load"), 2);
    // The new clip is 320 wide and the old one 160, so the width tells whose picture is on show.
    EXPECT_EQ(shown()->pixelWidth(), 320);
}

TEST_F(QVVideoViewTest, StopKeepsThePositionAndPlayGoesOn) {
    const auto longer = dir.path() / "longer.mp4";
    ASSERT_TRUE(qvtest::makeTestSourceClip(longer, 160, 120, 10, 8));
    view->setVideoURL(fileURL(longer));
    waitForLoads(1);
    view->play();
    step();
    step();
    view->stop();
    const auto at = shown();
    // Half a second passes while stopped. Had it counted, the time would be 0.7 s and not 0.2 s,
    // still short of the clip's 0.8 s.
    step(0.5);
    EXPECT_EQ(shown(), at);
    EXPECT_NEAR(view->player()->currentTime(), 0.2, 1e-6);
    view->play();
    step();
    EXPECT_NEAR(view->player()->currentTime(), 0.3, 1e-6);
}

// Failure reaches the delegate with the player's error; a view without delegate just shows
// nothing; nil empties the view.
TEST_F(QVVideoViewTest, FailureAndEmptyURL) {
    view->setVideoURL(fileURL(dir.path() / "missing.mp4"));
    waitForLoads(1);
    ASSERT_EQ(recorder->events, std::vector<std::string>{"error"});
    EXPECT_EQ(recorder->errors[0].domain(), pf::MediaErrorDomain);
    EXPECT_EQ(recorder->errors[0].code(), qvtest::code(pf::MediaErrorCode::ReadFailed));
    EXPECT_FALSE(shown());

    auto silent = QVVideoView::make();
    silent->setVideoURL(fileURL(dir.path() / "missing.mp4"));
    // With no delegate to report the failure, the test watches the player's own status.
    auto player = silent->player();
    waitUntil([&] { return player->playerStatus() == pf::VideoPlayerStatus::Failed; });

    view->setVideoURL(fileURL(threeFrames));
    // The earlier error counts as the first result, so 2 means that this clip has loaded: a failed
    // view can be used again with a new URL.
    waitForLoads(2);
    EXPECT_TRUE(shown());
    view->setVideoURL(std::nullopt);
    EXPECT_FALSE(view->player());
    EXPECT_FALSE(shown());
}

}  // namespace QVVideoViewTests_
}  // namespace
