#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "platform/foundation/Result.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace pf {

// One H.264 video track (libx264 through libavcodec, YUV 4:2:0) in an MPEG-4 file. Pictures are
// given with their presentation time and how long they show, both in nanoseconds; they are
// mapped to the codec's and the stream's time bases here. The file is written where it is asked
// for and removed again unless finish() succeeds, so a failure never leaves a partial file.
// One thread at a time.
class H264FileWriter {
public:
    struct Options {
        int width = 0;
        int height = 0;
        // The codec's clock: 1/timeBaseDenominator seconds per tick.
        int timeBaseDenominator = 90000;
        // Frames per second told to the encoder; 0 leaves it to the codec's clock.
        int framesPerSecond = 0;
        // Private options of libx264 ("preset", "crf", ...); empty keeps its defaults.
        std::map<std::string, std::string> encoderOptions;
    };

    // Both sides even and positive (4:2:0 halves the colour planes). Does not touch an existing
    // file before it opens its own at the path.
    static Result<std::unique_ptr<H264FileWriter>> open(const std::filesystem::path& path, const Options& options);
    ~H264FileWriter();
    H264FileWriter(const H264FileWriter&) = delete;
    H264FileWriter& operator=(const H264FileWriter&) = delete;

    // The picture to fill before writeFrame: YUV 4:2:0 planes of the writer's size.
    AVFrame* frame() { return frame_; }
    // Fills frame() from straight-alpha RGBA8 pixels of the writer's size, composed over black (the
    // track has no alpha), converted from ARGB by libswscale.
    Status fillFrameFromRGBA(const cv::Mat& rgba);
    // Encodes frame() as shown from `ptsNanoseconds` for `durationNanoseconds`. Times must grow.
    Status writeFrame(std::int64_t ptsNanoseconds, std::int64_t durationNanoseconds);
    // Drains the encoder and writes the index; the file stays only when this succeeds.
    Status finish();

private:
    H264FileWriter() = default;
    Status drain(bool flushing);

    std::filesystem::path path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    cv::Mat argb_;
    // Durations by codec pts, for the packets that leave the encoder reordered.
    std::map<std::int64_t, std::int64_t> durations_;
    bool finished_ = false;
    bool fileOpened_ = false;
};

}  // namespace pf
