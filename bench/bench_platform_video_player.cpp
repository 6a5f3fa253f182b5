// The video player decoding and showing a whole 480p clip (two seconds at 30 frames per second,
// H.264 made by the ffmpeg tool from its "testsrc" pattern), its clock stepped one picture at a
// time, beside the ffmpeg tool decoding the same file into its null output on one thread (which
// includes starting the tool). Prints the ratio, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/VideoPlayer.h"

namespace {
namespace bench_platform_video_player {

constexpr int kRate = 30;
constexpr int kFrames = 60;

// Made once per run in the temporary folder; empty when the ffmpeg tool is missing.
const std::filesystem::path& clipPath() {
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / "quarvel-bench-player-480p.mp4";
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=854x480:rate=" + std::to_string(kRate) +
                                    " -frames:v " + std::to_string(kFrames) + " -c:v libx264 -pix_fmt yuv420p '" +
                                    file.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? file : std::filesystem::path();
    }();
    return path;
}

void PlayerPlaysClip(benchmark::State& state) {
    if (clipPath().empty()) {
        state.SkipWithError("the ffmpeg tool is not installed");
        return;
    }
    for (auto _ : state) {
        auto clock = std::make_shared<pf::ManualClock>(100.0);
        pf::SharedClockScope scope(clock);
        auto player = pf::VideoPlayer::make(clipPath());
        int ends = 0;
        auto token = pf::NotificationCenter::defaultCenter()->addObserver(
            pf::VideoPlayer::DidPlayToEndTimeNotification, player, [&](const pf::Notification&) { ++ends; });
        auto loop = pf::RunLoop::main();
        if (!loop->runUntil([&] { return player->playerStatus() != pf::VideoPlayerStatus::Unknown; }, 60) ||
            player->playerStatus() != pf::VideoPlayerStatus::ReadyToPlay) {
            state.SkipWithError("the clip does not play");
            return;
        }
        player->play();
        while (ends == 0) {
            if (!loop->runUntil([&] { return player->isPlaybackLikelyToKeepUp(); }, 60)) break;
            clock->advance(1.0 / kRate);
            loop->runUntilIdle();
        }
        benchmark::DoNotOptimize(player->currentImage());
    }
}

void FFmpegToolDecodesClip(benchmark::State& state) {
    if (clipPath().empty()) {
        state.SkipWithError("the ffmpeg tool is not installed");
        return;
    }
    const std::string command = "ffmpeg -v error -threads 1 -i '" + clipPath().string() + "' -f null - >/dev/null 2>&1";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

BENCHMARK(PlayerPlaysClip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FFmpegToolDecodesClip)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportPlatformVideoPlayer(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nA 854 x 480 clip of 60 pictures: the player's decoding and showing beside ffmpeg -f null:\n");
    if (t.count("PlayerPlaysClip") && t.count("FFmpegToolDecodesClip") && t["FFmpegToolDecodesClip"] > 0)
        r.line("%-22s %10.3f ms = %8.2f x %-22s (%.3f ms)\n", "PlayerPlaysClip", t["PlayerPlaysClip"],
               t["PlayerPlaysClip"] / t["FFmpegToolDecodesClip"], "FFmpegToolDecodesClip", t["FFmpegToolDecodesClip"]);
}

const bool platformVideoPlayerHooks = benchsupport::addFileHooks({.report = reportPlatformVideoPlayer});

}  // namespace bench_platform_video_player
}  // namespace
