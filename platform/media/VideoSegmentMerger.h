#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/Result.h"

namespace pf {

// Joins video segments of one size into one MPEG-4 file with cross-fades. Each segment is read
// with libavformat and libavcodec, its pictures held until the next one; the output is composed
// at a fixed frame rate and written as H.264 by libx264.
//
// The timeline: segment i starts at the sum of the earlier durations minus i × t. It is at
// opacity 1 from its start; every segment but the last fades from 1 to 0 over its last t, over
// the next segment. An output picture is the later segment with the earlier one blended over it
// by that opacity (linear, on the YUV planes). The video lasts the sum of the durations minus
// (n − 1) × t.
//
// Encoder settings: libx264 with the "medium" preset at constant quality 14, well below the
// level (about 18) where its pictures are visually lossless, so the composed frames stay so.
class VideoSegmentMerger {
public:
    static constexpr const char* EncoderPreset = "medium";
    static constexpr const char* EncoderQuality = "14";

    // Shared with the thread that watches or stops a merge.
    struct Control {
        std::atomic<bool> cancelled{false};
        std::atomic<std::int64_t> framesWritten{0};
    };

    // Reads every segment's size and length: at least two segments, each a file with exactly one
    // stream, a video one, all of one size. A damaged or missing file, or any of these faults, is
    // an error (InvalidInput or ReadFailed), never an assertion.
    static Result<std::unique_ptr<VideoSegmentMerger>> open(std::vector<std::filesystem::path> segments);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::int64_t>& durationsNanoseconds() const { return durations_; }

    // Start of each segment on the timeline for a transition of `transitionNanoseconds`.
    std::vector<std::int64_t> segmentStarts(std::int64_t transitionNanoseconds) const;
    std::int64_t totalDurationNanoseconds(std::int64_t transitionNanoseconds) const;
    // Output pictures at `fps`: every 1/fps from 0 while inside the video.
    std::int64_t frameCount(std::int64_t transitionNanoseconds, int fps) const;
    // Opacity of segment `index` at `timeNanoseconds` (0 outside its span).
    double opacity(std::size_t index, std::int64_t timeNanoseconds, std::int64_t transitionNanoseconds) const;

    // Writes the video at `output` (its own file replacing what is there is the caller's
    // business). The transition must be at least 0 and no longer than any segment. Checks
    // `control.cancelled` before every picture (Cancelled), counts written pictures in
    // `control.framesWritten`. Any failure leaves no file at `output`. Runs on the calling thread.
    Status merge(const std::filesystem::path& output, std::int64_t transitionNanoseconds, int fps,
                 Control& control) const;

private:
    VideoSegmentMerger() = default;

    std::vector<std::filesystem::path> segments_;
    std::vector<std::int64_t> durations_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace pf
