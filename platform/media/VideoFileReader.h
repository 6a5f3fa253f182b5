#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/foundation/Result.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace pf {

// Reads the pictures of a file's one video stream in decoding order of presentation, through
// libavformat and libavcodec, converted by libswscale to the asked layout at the stream's size.
// Other streams (audio) are skipped. One thread at a time.
class VideoFileReader {
public:
    enum class Layout { YUV420P, RGBA };
    struct Limits {
        // Refuses streams wider or taller than this, or longer (0 for no limit).
        int maxSide = 0;
        std::int64_t maxDurationNanoseconds = 0;
        // Refuse a file with any stream that is not video (the merger's segments).
        bool videoOnly = false;
    };

    // ReadFailed when the file cannot be opened, holds no video stream, or (videoOnly) holds other
    // or more streams; TooLarge beyond the limits.
    static Result<std::unique_ptr<VideoFileReader>> open(const std::filesystem::path& path, Layout layout,
                                                         const Limits& limits);
    ~VideoFileReader();
    VideoFileReader(const VideoFileReader&) = delete;
    VideoFileReader& operator=(const VideoFileReader&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The stream's length: its own duration, else the container's.
    std::int64_t durationNanoseconds() const { return durationNs_; }

    // The next picture: false at the end. The picture is frame() in the reader's layout, shown
    // from its time since the stream's start. A file that ends before the pictures its stream
    // declares (cut short) is ReadFailed when its end is reached.
    Result<bool> readNextFrame();
    AVFrame* frame() const { return converted_; }
    std::int64_t framePtsNanoseconds() const { return framePtsNs_; }
    // Back to the first picture.
    Status rewind();

private:
    VideoFileReader() = default;

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVFrame* converted_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int streamIndex_ = -1;
    int width_ = 0;
    int height_ = 0;
    int outputFormat_ = 0;
    std::int64_t durationNs_ = 0;
    std::int64_t startTime_ = 0;
    std::int64_t framePtsNs_ = 0;
    bool inputEnded_ = false;
    // The stream's packets read since the start, and how many it declares (0: it does not say).
    std::int64_t packetsRead_ = 0;
    std::int64_t declaredPackets_ = 0;
};

}  // namespace pf
