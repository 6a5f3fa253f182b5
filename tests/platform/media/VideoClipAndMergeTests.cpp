/*
 * Turns photographs into short still clips, joins such clips into one film with cross-fades, and
 * checks files, timing and errors along the way. A photograph becomes an RGBA square, then an
 * image, then a two-picture H.264 clip on disk, and those clips are the merger's input. Results
 * are read back through the project's own reader or the ffmpeg tools, and pictures are compared by
 * PSNR because H.264 is lossy. The reader is also tested by itself, on shipped clips cut in half.
 * The tests share no state: each works in its own temporary folder, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/graphics/Image.h"
#include "platform/media/MediaError.h"
#include "platform/media/StillVideoClip.h"
#include "platform/media/VideoFileReader.h"
#include "platform/media/VideoSegmentMerger.h"
#include "tests/support/MediaTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace VideoClipAndMergeTests_ {

// Times passed to the code under test are whole nanoseconds in 64 bits. Halves and quarters of
// this are exact, while 5 * kSecond / 30 rounds down to 166666666, which the frame count of the
// merge test has to allow for.
constexpr std::int64_t kSecond = 1000000000;

// A square RGBA crop of a photograph at `side` pixels, alpha opaque.
cv::Mat photoSquare(const std::string& name, int side, int offset = 0) {
    // A photograph that cannot be read gives an empty Mat, and the crop or the resize below then
    // throws instead of yielding a blank picture.
    cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/" + name).string(), cv::IMREAD_COLOR);
    // The offset moves the crop's corner along the diagonal and shrinks it by the same amount, so
    // it stays inside the photograph. It must be smaller than the shorter side. Different offsets
    // give different pictures from one file.
    const int s = std::min(bgr.cols, bgr.rows) - offset;
    cv::Mat crop = bgr(cv::Rect(offset, offset, s, s));
    cv::Mat resized, rgba;
    cv::resize(crop, resized, cv::Size(side, side), 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// The clone gives the image pixels of its own, so a test can go on changing or reusing its Mat.
std::shared_ptr<pf::Image> imageOf(const cv::Mat& rgba) {
    return pf::Image::withMat(rgba.clone()).value();
}

// Drops alpha without blending. cv::PSNR needs both pictures to have the same type, and the
// decoded reference pictures have three channels.
cv::Mat rgbOf(const cv::Mat& rgba) {
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

// A macro so that the skip expands inside the test body itself. Checks placed before it still run
// on a machine without the tools.
#define REQUIRE_FFMPEG_TOOLS()                                                        \
    do {                                                                             \
        if (!qvtest::ffmpegToolsAvailable()) {                                       \
            QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe and ffmpeg are not installed"); \
        }                                                                            \
    } while (false)

}  // namespace VideoClipAndMergeTests_
// A clip cut short is refused when it is opened, before playing reaches the cut: one whose index
// comes first (the intro's clips) by the pictures its index places past the file's end, one whose
// index comes last (the help's clip) by the index it lost. The whole files open.
TEST(VideoFileReader, AClipCutShortIsRefusedWhenItIsOpened) {
    qvtest::TemporaryDirectory dir;
    for (const char* shipped : {"IntroEdit.mp4", "help/v1.2.5/clarity/drag.mp4"}) {
        SCOPED_TRACE(shipped);
        const std::filesystem::path whole = qvtest::sourceDir() / "resources" / shipped;
        auto opened = pf::VideoFileReader::open(whole, pf::VideoFileReader::Layout::RGBA, {});
        ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription();
        std::string bytes;
        {
            // Binary mode and istreambuf_iterator keep every byte, whitespace included, so the
            // half written below is an exact prefix of the clip.
            std::ifstream in(whole, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::filesystem::path cut = dir.path() / "cut.mp4";
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the reader opens it. The second clip overwrites the
        // first one's cut file.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        auto refused = pf::VideoFileReader::open(cut, pf::VideoFileReader::Layout::RGBA, {});
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code(), static_cast<long>(pf::MediaErrorCode::ReadFailed));
    }
    // The clip is cut once more outside the loop to check the wording of the error. Only this clip
    // has its index first, so only here can the message compare where the pictures end with the
    // size of the file.
    const std::filesystem::path whole = qvtest::sourceDir() / "resources" / "IntroEdit.mp4";
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(dir.path() / "cut.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    auto refused = pf::VideoFileReader::open(dir.path() / "cut.mp4", pf::VideoFileReader::Layout::RGBA, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().localizedDescription().find("the video is cut short: its pictures run to byte "),
              std::string::npos)
        << refused.error().localizedDescription();
    EXPECT_NE(refused.error().localizedDescription().find(" of a file of " + std::to_string(bytes.size() / 2) + " bytes"),
              std::string::npos)
        << refused.error().localizedDescription();
}

}  // namespace

using namespace VideoClipAndMergeTests_;

TEST(StillVideoClip, WritesTwoPicturesOfH264LastingExactlyTheDurationAndKeepsThePicture) {
    qvtest::TemporaryDirectory folder;
    cv::Mat picture = photoSquare("building.jpg", 640);
    // A half-transparent band: the clip has no alpha, so its colour is composed over black.
    cv::Mat expected = picture.clone();
    // The last 40 rows get alpha 128 only after the clone above, so the expected picture still
    // holds the opaque colours that the next step darkens.
    picture(cv::Rect(0, 600, 640, 40)).forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 128; });
    expected(cv::Rect(0, 600, 640, 40)).forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
        // Blending over black is colour times alpha over 255, with 127 added to round to nearest:
        // 200 becomes (25600 + 127) / 255 = 100.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uchar>((p[c] * 128 + 127) / 255);
    });
    const auto path = folder.path() / "clip.mp4";
    ASSERT_TRUE(pf::writeStillVideoClip(path, *imageOf(picture), 1180000000).ok());
    {
        // Read back through libavformat: two pictures at 0 and 1.18 s, lasting 1.18 s.
        auto reader = pf::VideoFileReader::open(path, pf::VideoFileReader::Layout::RGBA, {});
        ASSERT_TRUE(reader);
        EXPECT_EQ((*reader)->durationNanoseconds(), 1180000000);
        std::vector<std::int64_t> times;
        // The result has two layers: a false outer value is a read error and fails the test, while
        // an empty inner value is the normal end of the stream.
        for (;;) {
            auto next = (*reader)->readNextFrame();
            ASSERT_TRUE(next);
            if (!*next) break;
            times.push_back((*reader)->framePtsNanoseconds());
        }
        ASSERT_EQ(times.size(), 2u);
        EXPECT_EQ(times[0], 0);
        // The second picture sits at the clip's very end and must not lengthen it. Its timestamp
        // may be off by 0.1 ms, whereas the duration above must match to the nanosecond.
        EXPECT_NEAR(static_cast<double>(times[1]), 1180000000.0, 1e5);
    }
    REQUIRE_FFMPEG_TOOLS();

    const auto probed = qvtest::probeVideo(path);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codec, "h264");
    EXPECT_NE(probed->formatName.find("mp4"), std::string::npos);
    EXPECT_EQ(probed->width, 640);
    EXPECT_EQ(probed->height, 640);
    EXPECT_NEAR(probed->duration, 1.18, 1e-3);
    EXPECT_EQ(probed->frames, 2);
    ASSERT_EQ(probed->frameTimes.size(), 2u);
    EXPECT_NEAR(probed->frameTimes[0], 0.0, 1e-3);
    EXPECT_NEAR(probed->frameTimes[1], 1.18, 1e-3);

    // With passthrough ffmpeg keeps the two pictures as they are, rather than repeating the first
    // to fill the 1.18 s gap at a constant rate.
    const auto decoded = qvtest::decodeWithFFmpeg(path, 640, 640, "-vsync passthrough");
    ASSERT_TRUE(decoded);
    ASSERT_GE(decoded->size(), 1u);
    EXPECT_GT(cv::PSNR(decoded->front(), rgbOf(expected)), 30.0);
}

TEST(StillVideoClip, ReplacesAFileRefusesWhatItCannotClearAndLeavesNothingOnFailure) {
    qvtest::TemporaryDirectory folder;
    const auto image = imageOf(photoSquare("fruits.jpg", 32));
    const auto path = folder.path() / "clip.mp4";
    { std::ofstream(path) << "not a video"; }
    ASSERT_TRUE(pf::writeStillVideoClip(path, *image, kSecond / 2).ok());
    auto reader = pf::VideoFileReader::open(path, pf::VideoFileReader::Layout::RGBA, {});
    ASSERT_TRUE(reader);
    EXPECT_EQ((*reader)->width(), 32);
    EXPECT_EQ((*reader)->durationNanoseconds(), kSecond / 2);

    // A folder at the path cannot be removed as a file: the removal's error, nothing written.
    const auto blocked = folder.path() / "blocked.mp4";
    // The inner folder makes the blocked path a non-empty directory, which a plain remove refuses.
    // An empty one could be deleted, and the case would prove nothing.
    std::filesystem::create_directories(blocked / "inside");
    const auto refused = pf::writeStillVideoClip(blocked, *image, kSecond);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), static_cast<long>(pf::MediaErrorCode::RemoveFailed));
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));

    struct Case {
        cv::Size size;
        std::int64_t duration;
    };
    // Each case spoils one thing in an otherwise good request for a 32 by 32 clip of one second:
    // an odd width, a zero duration, a negative duration.
    for (const Case& c : {Case{{33, 32}, kSecond}, Case{{32, 32}, 0}, Case{{32, 32}, -5}}) {
        const auto bad = folder.path() / "bad.mp4";
        cv::Mat pixels(c.size, CV_8UC4, cv::Scalar(10, 20, 30, 255));
        const auto status = pf::writeStillVideoClip(bad, *imageOf(pixels), c.duration);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().code(), static_cast<long>(pf::MediaErrorCode::InvalidInput));
        EXPECT_FALSE(std::filesystem::exists(bad));
    }
}

TEST(VideoSegmentMerger, PlacesSegmentsByTheTransitionAndFadesTheEarlierOverTheLater) {
    qvtest::TemporaryDirectory folder;
    std::vector<std::filesystem::path> segments;
    for (int i = 0; i < 3; ++i) {
        segments.push_back(folder.path() / ("s" + std::to_string(i) + ".mp4"));
        // Shifting the crop by 40 pixels per segment makes the three pictures differ. Each lasts 2
        // s, on which the numbers below rest.
        ASSERT_TRUE(pf::writeStillVideoClip(segments.back(), *imageOf(photoSquare("building.jpg", 16, i * 40)), 2 * kSecond).ok());
    }
    auto merger = pf::VideoSegmentMerger::open(segments);
    ASSERT_TRUE(merger) << merger.error().debugDescription();
    const std::int64_t t = kSecond / 2;
    // Each segment starts one transition before the previous one ends, so the step is 2 - 0.5 =
    // 1.5 s. Three segments with two overlaps last 6 - 1 = 5 s, which at 30 pictures a second
    // makes 150.
    EXPECT_EQ((*merger)->segmentStarts(t), (std::vector<std::int64_t>{0, 3 * kSecond / 2, 3 * kSecond}));
    EXPECT_EQ((*merger)->totalDurationNanoseconds(t), 5 * kSecond);
    EXPECT_EQ((*merger)->frameCount(t, 30), 150);
    struct Case {
        std::size_t segment;
        double seconds;
        double opacity;
    };
    // A segment is at 0 before its start and jumps straight to 1 there, since the earlier one
    // fades out on top of it. Segment 0 ends at 2.0 s, so it falls from 1 at 1.5 s through 0.5 at
    // 1.75 s to 0. The last segment has nothing after it and stays at 1.
    const Case cases[] = {
        {0, 0.0, 1.0},  {0, 1.49, 1.0}, {0, 1.5, 1.0}, {0, 1.75, 0.5}, {0, 2.0, 0.0},  {1, 1.4, 0.0},
        {1, 1.5, 1.0},  {1, 3.25, 0.5}, {1, 3.5, 0.0}, {2, 2.9, 0.0},  {2, 3.0, 1.0},  {2, 4.99, 1.0},
    };
    // Rounding matters because a product such as 1.49 times a billion may land just below the
    // whole number, and a cast would cut it down.
    for (const Case& c : cases)
        EXPECT_NEAR((*merger)->opacity(c.segment, std::llround(c.seconds * kSecond), t), c.opacity, 1e-9)
            << "segment " << c.segment << " at " << c.seconds;
    // Without a transition the segments follow each other.
    EXPECT_EQ((*merger)->totalDurationNanoseconds(0), 6 * kSecond);
    EXPECT_EQ((*merger)->segmentStarts(0)[2], 4 * kSecond);
}

TEST(VideoSegmentMerger, WritesH264At30FpsWhoseCrossFadesMatchFFmpegsXfade) {
    REQUIRE_FFMPEG_TOOLS();
    qvtest::TemporaryDirectory folder;
    std::vector<std::filesystem::path> segments;
    // Unequal lengths show that each start comes from the segments before it and not from a fixed
    // step.
    const std::int64_t durations[] = {kSecond, 1200000000, 600000000};
    for (int i = 0; i < 3; ++i) {
        segments.push_back(folder.path() / ("s" + std::to_string(i) + ".mp4"));
        ASSERT_TRUE(pf::writeStillVideoClip(segments.back(),
                                            *imageOf(photoSquare(i == 1 ? "fruits.jpg" : "building.jpg", 48, i * 60)),
                                            durations[i])
                        .ok());
    }
    auto merger = pf::VideoSegmentMerger::open(segments);
    ASSERT_TRUE(merger);
    const std::int64_t t = 5 * kSecond / 30;
    const auto output = folder.path() / "merged.mp4";
    pf::VideoSegmentMerger::Control control;
    const auto status = (*merger)->merge(output, t, 30, control);
    ASSERT_TRUE(status.ok()) << status.error().debugDescription();
    const double expectedSeconds = 1.0 + 1.2 + 0.6 - 2 * 5.0 / 30.0;
    const auto probed = qvtest::probeVideo(output);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codec, "h264");
    EXPECT_NE(probed->formatName.find("mp4"), std::string::npos);
    EXPECT_EQ(probed->frameRate, "30/1");
    EXPECT_EQ(probed->width, 48);
    EXPECT_EQ(probed->height, 48);
    EXPECT_NEAR(probed->duration, expectedSeconds, 1e-3);
    EXPECT_EQ(probed->frames, control.framesWritten.load());
    // Pictures at k/30 s for every k with k/30 s before the end; the transition is a whole number of
    // nanoseconds (5/30 s rounded down), so the end lies a little after 74/30 s.
    const std::int64_t totalNanoseconds = kSecond + 1200000000 + 600000000 - 2 * t;
    // The division rounds up, because a picture counts whenever it starts before the end. Here the
    // total is 2800000000 - 2 * 166666666 = 2466666668 ns; times 30 that is 74000000040, which
    // rounds up to 75 pictures, numbers 0 to 74.
    EXPECT_EQ(control.framesWritten.load(), (totalNanoseconds * 30 + kSecond - 1) / kSecond);

    // FFmpeg's own cross-fade of the same segments with the same offsets.
    const std::string tSeconds = std::to_string(5.0 / 30.0);
    // The fps filter repeats the still pictures at 30 a second, and xfade needs inputs with the
    // same time base. The second offset counts along the already joined first pair: 2.2 - 10/30 =
    // 1.867 s, or frame 56, while the first fade starts at 0.833 s, frame 25.
    const std::string filter =
        "-filter_complex \"[0]fps=30,settb=1/30[a];[1]fps=30,settb=1/30[b];[2]fps=30,settb=1/30[c];"
        "[a][b]xfade=transition=fade:duration=" + tSeconds + ":offset=" + std::to_string(1.0 - 5.0 / 30.0) +
        "[ab];[ab][c]xfade=transition=fade:duration=" + tSeconds + ":offset=" + std::to_string(2.2 - 10.0 / 30.0) + "\"";
    const auto referenceFile = folder.path() / "xfade.mkv";
    // FFV1 is lossless, so the reference adds no coding loss of its own to the comparison.
    ASSERT_TRUE(qvtest::commandOutput("ffmpeg -v error -y -i " + qvtest::shellQuoted(segments[0]) + " -i " +
                                      qvtest::shellQuoted(segments[1]) + " -i " + qvtest::shellQuoted(segments[2]) +
                                      " " + filter + " -c:v ffv1 " + qvtest::shellQuoted(referenceFile)));
    const auto reference = qvtest::decodeWithFFmpeg(referenceFile, 48, 48);
    const auto ours = qvtest::decodeWithFFmpeg(output, 48, 48);
    ASSERT_TRUE(reference && ours);
    ASSERT_GE(reference->size(), 60u);
    ASSERT_GE(ours->size(), 60u);
    // Frames 25 to 29 and 56 to 60 are inside the fades; 10 and 45 are still pictures.
    for (int frame : {10, 25, 27, 29, 45, 56, 58, 60}) {
        // Checked against the shorter list before either is indexed, since frame 60 needs 61
        // pictures.
        ASSERT_LT(static_cast<std::size_t>(frame), std::min(reference->size(), ours->size()));
        EXPECT_GT(cv::PSNR((*ours)[frame], (*reference)[frame]), 30.0) << "frame " << frame;
    }
}

TEST(VideoSegmentMerger, RefusesBadSegmentsWithErrorsAndStopsWhenCancelled) {
    qvtest::TemporaryDirectory folder;
    const auto a = folder.path() / "a.mp4";
    const auto b = folder.path() / "b.mp4";
    const auto wide = folder.path() / "wide.mp4";
    const auto broken = folder.path() / "broken.mp4";
    ASSERT_TRUE(pf::writeStillVideoClip(a, *imageOf(photoSquare("fruits.jpg", 16)), kSecond).ok());
    ASSERT_TRUE(pf::writeStillVideoClip(b, *imageOf(photoSquare("building.jpg", 16)), kSecond).ok());
    // 18 is even, so the clip itself can be written, and the merger is what refuses it for
    // differing in size from the 16 pixel one.
    ASSERT_TRUE(pf::writeStillVideoClip(wide, *imageOf(photoSquare("building.jpg", 18)), kSecond).ok());
    { std::ofstream(broken) << "garbage that is no video at all"; }
    struct Case {
        std::vector<std::filesystem::path> segments;
        pf::MediaErrorCode code;
    };
    const Case cases[] = {
        {{a}, pf::MediaErrorCode::InvalidInput},
        {{a, wide}, pf::MediaErrorCode::InvalidInput},
        {{a, folder.path() / "missing.mp4"}, pf::MediaErrorCode::ReadFailed},
        {{broken, a}, pf::MediaErrorCode::ReadFailed},
    };
    for (const Case& c : cases) {
        auto merger = pf::VideoSegmentMerger::open(c.segments);
        ASSERT_FALSE(merger);
        EXPECT_EQ(merger.error().code(), static_cast<long>(c.code)) << merger.error().debugDescription();
    }
    // A plain condition instead of the skipping macro, so the cancelling checks further down still
    // run without the tools.
    if (qvtest::ffmpegToolsAvailable()) {
        // A segment with a sound track besides its video.
        const auto withSound = folder.path() / "sound.mp4";
        ASSERT_TRUE(qvtest::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=s=16x16:d=1 -f lavfi -i sine=d=1 "
                                          "-c:v libx264 -c:a aac -shortest " + qvtest::shellQuoted(withSound)));
        auto merger = pf::VideoSegmentMerger::open({a, withSound});
        ASSERT_FALSE(merger);
        EXPECT_EQ(merger.error().code(), static_cast<long>(pf::MediaErrorCode::ReadFailed));
    }

    auto merger = pf::VideoSegmentMerger::open({a, b});
    ASSERT_TRUE(merger);
    const auto output = folder.path() / "out.mp4";
    pf::VideoSegmentMerger::Control control;
    // Set before the merge starts, so the outcome does not depend on timing between threads.
    control.cancelled = true;
    const auto cancelled = (*merger)->merge(output, kSecond / 4, 30, control);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().code(), static_cast<long>(pf::MediaErrorCode::Cancelled));
    EXPECT_FALSE(std::filesystem::exists(output));
    // The earlier control was marked cancelled, and reusing it could make this merge fail for that
    // reason instead of its transition.
    pf::VideoSegmentMerger::Control fresh;
    // A transition of 2 s cannot fit in segments of 1 s. Only the failure and the absence of an
    // output file are checked, not the error code.
    const auto tooLong = (*merger)->merge(output, 2 * kSecond, 30, fresh);
    ASSERT_FALSE(tooLong.ok());
    EXPECT_FALSE(std::filesystem::exists(output));
}
