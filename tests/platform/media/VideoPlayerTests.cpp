#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoPlayer.h"
#include "tests/platform/foundation/ManualClockFixture.h"
#include "tests/support/MediaTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace VideoPlayerTests_ {

#define REQUIRE_FFMPEG_TOOL()                                                         \
    do {                                                                             \
        if (!qvtest::ffmpegToolsAvailable()) {                                       \
            QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe and ffmpeg are not installed"); \
        }                                                                            \
    } while (false)

class VideoPlayerTest : public qvtest::ManualClockTest {
protected:
    // Runs the main loop until the player has left the unknown status.
    void waitForStatus(const std::shared_ptr<pf::VideoPlayer>& player) {
        ASSERT_TRUE(pf::RunLoop::main()->runUntil(
            [&] { return player->playerStatus() != pf::VideoPlayerStatus::Unknown; }, 20.0));
    }
    // Lets the decoder fill its buffer (or reach the end), then moves the clock by `seconds`.
    void step(const std::shared_ptr<pf::VideoPlayer>& player, double seconds) {
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return player->isPlaybackLikelyToKeepUp(); }, 20.0));
        clock->advance(seconds);
        pf::RunLoop::main()->runUntilIdle();
    }

    qvtest::TemporaryDirectory dir{"video-player"};
};

double psnr(const cv::Mat& a, const cv::Mat& b) {
    return cv::PSNR(a, b);
}

// Every picture shown while the clip plays at its own rate, against the ffmpeg tool's decoding of
// the same file and ffprobe's timestamps; the stream is longer than the player's buffer, so the
// decoder refills it while it plays.
TEST_F(VideoPlayerTest, ShowsEveryDecodedPictureAtItsTimestamp) {
    REQUIRE_FFMPEG_TOOL();
    const auto path = dir.path() / "clip.mp4";
    constexpr int kRate = 10, kFrames = 15;
    ASSERT_TRUE(qvtest::makeTestSourceClip(path, 320, 240, kRate, kFrames));
    const auto reference = qvtest::decodeWithFFmpeg(path, 320, 240);
    const auto probed = qvtest::probeVideo(path);
    ASSERT_TRUE(reference && probed);
    ASSERT_EQ(reference->size(), static_cast<std::size_t>(kFrames));
    ASSERT_EQ(probed->frameTimes.size(), static_cast<std::size_t>(kFrames));

    auto player = pf::VideoPlayer::make(path);
    int ends = 0;
    auto token = pf::NotificationCenter::defaultCenter()->addObserver(pf::VideoPlayer::DidPlayToEndTimeNotification,
                                                                     player, [&](const pf::Notification&) { ++ends; });
    waitForStatus(player);
    ASSERT_EQ(player->playerStatus(), pf::VideoPlayerStatus::ReadyToPlay) << player->error()->debugDescription();
    EXPECT_EQ(player->videoWidth(), 320);
    EXPECT_EQ(player->videoHeight(), 240);
    EXPECT_NEAR(player->duration(), probed->streamDuration, 1e-3);

    std::vector<cv::Mat> shown;
    std::vector<double> times;
    auto record = [&] {
        cv::Mat rgb;
        cv::cvtColor(player->currentImage()->mat(), rgb, cv::COLOR_RGBA2RGB);
        shown.push_back(rgb);
        times.push_back(player->currentTime());
    };
    // The first picture shows as soon as the player is ready, before it plays.
    ASSERT_TRUE(player->currentImage());
    record();
    player->play();
    for (int i = 1; i < kFrames; ++i) {
        step(player, 1.0 / kRate);
        record();
    }
    EXPECT_EQ(ends, 0);
    step(player, 1.0 / kRate);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->isPlaying());

    ASSERT_EQ(shown.size(), reference->size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_GT(psnr(shown[i], (*reference)[i]), 40.0) << "picture " << i;
        EXPECT_NEAR(times[i], probed->frameTimes[i] - probed->frameTimes[0], 1e-3) << "picture " << i;
    }
    // Stopped at the end, it stays on the last picture.
    step(player, 1.0);
    EXPECT_EQ(ends, 1);
    EXPECT_GT(psnr(shown.back(), [&] {
                  cv::Mat rgb;
                  cv::cvtColor(player->currentImage()->mat(), rgb, cv::COLOR_RGBA2RGB);
                  return rgb;
              }()),
              60.0);
}

// Paused, the picture and the time stay; playing again goes on from there; a seek shows the first
// picture again and plays the whole clip once more with its own end notice.
TEST_F(VideoPlayerTest, PausesInPlaceAndSeeksBackToTheStart) {
    REQUIRE_FFMPEG_TOOL();
    const auto path = dir.path() / "short.mp4";
    ASSERT_TRUE(qvtest::makeTestSourceClip(path, 160, 120, 10, 3));
    auto player = pf::VideoPlayer::make(path);
    int ends = 0;
    auto token = pf::NotificationCenter::defaultCenter()->addObserver(pf::VideoPlayer::DidPlayToEndTimeNotification,
                                                                     player, [&](const pf::Notification&) { ++ends; });
    waitForStatus(player);
    ASSERT_EQ(player->playerStatus(), pf::VideoPlayerStatus::ReadyToPlay);
    const auto first = player->currentImage();
    player->play();
    step(player, 0.1);
    EXPECT_NEAR(player->currentTime(), 0.1, 1e-6);
    player->pause();
    const auto second = player->currentImage();
    EXPECT_NE(second, first);
    step(player, 0.5);
    EXPECT_EQ(player->currentImage(), second);
    EXPECT_NEAR(player->currentTime(), 0.1, 1e-6);
    player->play();
    step(player, 0.1);
    EXPECT_NEAR(player->currentTime(), 0.2, 1e-6);
    step(player, 0.1);
    EXPECT_EQ(ends, 1);

    player->seekToZero();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return cv::norm(player->currentImage()->mat(), first->mat(), cv::NORM_INF) == 0; }, 20.0));
    EXPECT_NEAR(player->currentTime(), 0.0, 1e-9);
    player->play();
    for (int i = 0; i < 3; ++i) step(player, 0.1);
    EXPECT_EQ(ends, 2);
}

// Files that cannot be played fail with a reason, and stay failed: missing, not a file URL, not a
// video, and beyond the size or length caps.
TEST_F(VideoPlayerTest, UnplayableInputsFail) {
    REQUIRE_FFMPEG_TOOL();
    const auto clip = dir.path() / "clip.mp4";
    ASSERT_TRUE(qvtest::makeTestSourceClip(clip, 320, 240, 10, 20));
    const auto junk = dir.path() / "junk.mp4";
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("this is no video at all", f);
        std::fclose(f);
    }
    struct Case {
        std::string name;
        std::shared_ptr<pf::VideoPlayer> player;
        pf::MediaErrorCode code;
    };
    pf::VideoPlayer::Limits narrow;
    narrow.maxSide = 300;
    pf::VideoPlayer::Limits brief;
    brief.maxDurationSeconds = 1.5;
    std::vector<Case> cases = {
        {"missing", pf::VideoPlayer::make(dir.path() / "none.mp4"), pf::MediaErrorCode::ReadFailed},
        {"web URL", pf::VideoPlayer::make(*pf::Url::fromString("http://example.org/a.mp4")),
         pf::MediaErrorCode::ReadFailed},
        {"junk", pf::VideoPlayer::make(junk), pf::MediaErrorCode::ReadFailed},
        {"too wide", pf::VideoPlayer::make(clip, narrow), pf::MediaErrorCode::TooLarge},
        {"too long", pf::VideoPlayer::make(clip, brief), pf::MediaErrorCode::TooLarge},
    };
    for (auto& c : cases) {
        waitForStatus(c.player);
        ASSERT_EQ(c.player->playerStatus(), pf::VideoPlayerStatus::Failed) << c.name;
        ASSERT_TRUE(c.player->error()) << c.name;
        EXPECT_EQ(c.player->error()->domain(), pf::MediaErrorDomain) << c.name;
        EXPECT_EQ(c.player->error()->code(), qvtest::code(c.code)) << c.name;
        EXPECT_FALSE(c.player->currentImage()) << c.name;
        c.player->play();
        EXPECT_FALSE(c.player->isPlaying()) << c.name;
    }
    // Within the caps the same clip plays.
    auto fits = pf::VideoPlayer::make(pf::Url::fromString("file://" + clip.string()).value());
    waitForStatus(fits);
    EXPECT_EQ(fits->playerStatus(), pf::VideoPlayerStatus::ReadyToPlay);
}

// An audio track beside the picture is ignored: the clip plays to its end as without it.
TEST_F(VideoPlayerTest, IgnoresAudioTracks) {
    REQUIRE_FFMPEG_TOOL();
    const auto path = dir.path() / "sound.mp4";
    ASSERT_TRUE(qvtest::makeTestSourceClip(path, 160, 120, 10, 4, true));
    auto player = pf::VideoPlayer::make(path);
    int ends = 0;
    auto token = pf::NotificationCenter::defaultCenter()->addObserver(pf::VideoPlayer::DidPlayToEndTimeNotification,
                                                                     player, [&](const pf::Notification&) { ++ends; });
    waitForStatus(player);
    ASSERT_EQ(player->playerStatus(), pf::VideoPlayerStatus::ReadyToPlay) << player->error()->debugDescription();
    player->play();
    for (int i = 0; i < 4; ++i) step(player, 0.1);
    EXPECT_EQ(ends, 1);
}

// A player dropped while its worker decodes goes without waiting for the clip, and its queued
// reports find nobody.
TEST_F(VideoPlayerTest, DestroyedWhileDecoding) {
    REQUIRE_FFMPEG_TOOL();
    const auto path = dir.path() / "long.mp4";
    ASSERT_TRUE(qvtest::makeTestSourceClip(path, 640, 480, 30, 90));
    for (int i = 0; i < 5; ++i) {
        auto player = pf::VideoPlayer::make(path);
        if (i % 2) pf::RunLoop::main()->runOnce();
        player.reset();
    }
    EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle());
}

}  // namespace VideoPlayerTests_
}  // namespace
