#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {

class DisplayLink;

// The values of a player's "status".
enum class VideoPlayerStatus : std::int64_t { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// What a video player refuses to play: streams wider or taller than maxSide pixels, or longer than
// maxDurationSeconds, fail.
struct VideoPlayerLimits {
    int maxSide = 1920;
    double maxDurationSeconds = 300;
};

// Plays the video stream of one file. A worker thread of the player's own opens the file and
// decodes a few pictures ahead (never the main thread); the main thread shows them by their
// timestamps as the display link of the shared clock moves on (a manual clock in tests), waiting
// rather than skipping when the decoder falls behind. Audio streams are ignored. "status" is
// observable and changes on the main thread: Unknown while the file opens, ReadyToPlay once the
// first picture is decoded (it is shown at once, playing or not), Failed for a file that cannot be
// read or lies beyond the limits (error() says why). At the end of the stream the player stops
// on its last picture and posts DidPlayToEndTimeNotification with itself as the object, once per
// pass. Main thread only, apart from destruction, which waits for the worker.
class VideoPlayer : public Object {
    PF_CLASS(VideoPlayer, Object)
    PF_READONLY_PROPERTY(std::int64_t, status, Status, 0)

public:
    static constexpr const char* DidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

    using Limits = VideoPlayerLimits;
    // Pictures decoded ahead of the one shown.
    static constexpr int BufferedFrames = 6;

    // A player of a file URL (any other URL fails with ReadFailed once the player is observed).
    static std::shared_ptr<VideoPlayer> make(const Url& url, Limits limits = {});
    static std::shared_ptr<VideoPlayer> make(const std::filesystem::path& path, Limits limits = {});
    VideoPlayer() = default;
    ~VideoPlayer() override;
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    VideoPlayerStatus playerStatus() const { return static_cast<VideoPlayerStatus>(status()); }
    const std::optional<Error>& error() const { return error_; }

    // Playing resumes from the picture shown; pausing keeps it.
    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    // Back to the first picture, shown as soon as it is decoded again.
    void seekToZero();

    // The stream's presentation time of the picture shown, in seconds since its start.
    double currentTime() const { return position_; }
    double duration() const { return durationSeconds_; }
    const std::shared_ptr<Image>& currentImage() const { return image_; }
    // Pixel size of the stream (zero until ready).
    int videoWidth() const { return width_; }
    int videoHeight() const { return height_; }
    // True when the decoder has filled its buffer or reached the end since the last seek.
    bool isPlaybackLikelyToKeepUp() const;

    // Called on the main thread with each picture shown (the player layer).
    using FrameHandler = std::function<void(const std::shared_ptr<Image>&)>;
    void setFrameHandler(FrameHandler handler) { frameHandler_ = std::move(handler); }

    static void describe(ClassDescription<VideoPlayer>&) {}

private:
    struct Decoder;

    void start(std::filesystem::path path, std::optional<Error> refusal, Limits limits);
    void opened(int width, int height, double duration, std::optional<Error> error);
    void framesArrived();
    void tick(double timestamp);
    void show(std::shared_ptr<Image> image, double time);

    std::shared_ptr<Decoder> decoder_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<DisplayLink> link_;
    std::optional<Error> error_;
    std::shared_ptr<Image> image_;
    FrameHandler frameHandler_;
    bool playing_ = false;
    bool endPosted_ = false;
    bool firstFramePending_ = true;
    double position_ = 0;
    double lastTick_ = 0;
    double durationSeconds_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace pf
