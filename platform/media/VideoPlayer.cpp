/*
 * Plays a video with a worker thread that decodes ahead and a main thread that shows pictures on
 * display link ticks. They meet in Decoder: the worker fills a bounded queue under its mutex, and
 * the main thread takes pictures out and wakes it for more. Opening, failure and the arrival of
 * pictures reach the player as main queue blocks that hold it weakly. A seek raises the
 * generation, so that decoding begun before it is discarded. The player's own fields have no lock,
 * so its playback methods belong on the main thread.
 */
#include "platform/media/VideoPlayer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include <opencv2/core.hpp>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoFileReader.h"

namespace pf {

namespace {

// Timestamps are whole nanoseconds; a picture is due when the clock is within this of it.
constexpr double kTimeSlack = 1e-6;

}  // namespace

// What the main thread and the worker share. The worker owns a reference, so the state outlives
// a player that is destroyed while the worker is inside the decoder (the destructor joins it).
struct VideoPlayer::Decoder {
    // Time is in seconds from the stream's start. A null image means that there is no picture,
    // which run() uses for the end of the stream and the main thread for an empty queue.
    struct Frame {
        double time = 0;
        std::shared_ptr<Image> image;
    };

    // Guards frames, generation, ended and stop. It is not held while decoding or while calling
    // the frame handler.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Frame> frames;  // of the current generation, in presentation order
    std::uint64_t generation = 0;  // moved on by each seek
    bool ended = false;            // the current generation has no more pictures
    // Looked at only between pictures, so the join in the destructor may wait for the file to open
    // or for one picture to decode.
    bool stop = false;
    std::thread thread;

    static void run(const std::shared_ptr<Decoder>& self, const std::filesystem::path& path, Limits limits,
                    const std::weak_ptr<VideoPlayer>& player);
};

// Body of the worker thread: opens the file, then decodes until told to stop. It waits when the
// queue is full or the stream has ended, and returns early on an error, after which nothing more
// is decoded.
void VideoPlayer::Decoder::run(const std::shared_ptr<Decoder>& self, const std::filesystem::path& path, Limits limits,
                               const std::weak_ptr<VideoPlayer>& player) {
    // The player is locked only once the block runs on the main queue, so a block that comes after
    // its destruction does nothing.
    auto toMain = [&player](std::function<void(VideoPlayer&)> block) {
        DispatchQueue::main()->async([player, block = std::move(block)] {
            if (auto p = player.lock()) block(*p);
        });
    };
    auto fail = [&](Error error) {
        {
            std::lock_guard lock(self->mutex);
            self->ended = true;
        }
        toMain([error = std::move(error)](VideoPlayer& p) { p.opened(0, 0, 0, error); });
    };

    VideoFileReader::Limits readerLimits;
    readerLimits.maxSide = limits.maxSide;
    // Seconds to nanoseconds: 2.5 becomes 2500000000, and 0 stays 0, which the reader takes as no
    // limit.
    readerLimits.maxDurationNanoseconds = static_cast<std::int64_t>(limits.maxDurationSeconds * 1e9);
    auto opened = VideoFileReader::open(path, VideoFileReader::Layout::RGBA, readerLimits);
    if (!opened) return fail(opened.error());
    std::unique_ptr<VideoFileReader> reader = std::move(opened).value();
    const int width = reader->width(), height = reader->height();
    const double duration = static_cast<double>(reader->durationNanoseconds()) / 1e9;
    // Queued before any picture is decoded, so the size is on its way ahead of the first
    // framesArrived().
    toMain([width, height, duration](VideoPlayer& p) { p.opened(width, height, duration, std::nullopt); });

    std::uint64_t readerGeneration = 0;
    for (;;) {
        std::uint64_t generation;
        {
            std::unique_lock lock(self->mutex);
            // A seek must end the wait even when the queue is full or the stream has ended, hence
            // the generation test beside the one for room.
            self->wake.wait(lock, [&] {
                return self->stop || self->generation != readerGeneration ||
                       (!self->ended && self->frames.size() < static_cast<std::size_t>(BufferedFrames));
            });
            if (self->stop) return;
            generation = self->generation;
        }
        if (generation != readerGeneration) {
            // Takes the latest generation, so several seeks made during one decode cost a single
            // rewind.
            readerGeneration = generation;
            if (Status rewound = reader->rewind(); !rewound) return fail(rewound.error());
            continue;
        }
        // Decoded without the lock, so the main thread is not held up by a slow picture.
        auto next = reader->readNextFrame();
        if (!next) return fail(next.error());
        Frame frame;
        if (*next) {
            const AVFrame* picture = reader->frame();
            cv::Mat pixels(height, width, CV_8UC4, picture->data[0], static_cast<std::size_t>(picture->linesize[0]));
            // The Mat only points into the reader's frame, which the next picture replaces, so the
            // pixels are cloned. The linesize is passed because rows may be padded.
            auto image = Image::withMat(pixels.clone());
            if (!image) return fail(image.error());
            frame.image = std::move(image).value();
            frame.time = static_cast<double>(reader->framePtsNanoseconds()) / 1e9;
        }
        bool tell = false;
        {
            std::lock_guard lock(self->mutex);
            // Without this check an old picture, or an old end, would land in the queue that the
            // seek has just cleared.
            if (self->generation != generation) continue;  // a seek came meanwhile
            if (frame.image) {
                // Only a picture entering an empty queue is announced; tick() finds the later ones
                // by itself.
                tell = self->frames.empty();
                self->frames.push_back(std::move(frame));
            } else {
                self->ended = true;
                tell = true;
            }
        }
        if (tell) toMain([](VideoPlayer& p) { p.framesArrived(); });
    }
}

std::shared_ptr<VideoPlayer> VideoPlayer::make(const Url& url, Limits limits) {
    auto player = std::make_shared<VideoPlayer>();
    if (url.scheme() != "file")
        player->start({}, mediaError(MediaErrorCode::ReadFailed, "'" + url.absoluteString() + "' is no file URL"),
                      limits);
    else
        player->start(url.path(), std::nullopt, limits);
    return player;
}

std::shared_ptr<VideoPlayer> VideoPlayer::make(const std::filesystem::path& path, Limits limits) {
    auto player = std::make_shared<VideoPlayer>();
    player->start(path, std::nullopt, limits);
    return player;
}

// Runs after construction because shared_from_this() needs an owning shared_ptr, which make() has
// by then. The link is created before the worker, so opened() can rely on it. A refusal leaves
// decoder_ null, which is why the other methods test it.
void VideoPlayer::start(std::filesystem::path path, std::optional<Error> refusal, Limits limits) {
    clock_ = Clock::shared();
    // The player owns the link, so a strong reference in its callback would keep the player alive
    // for good.
    std::weak_ptr<VideoPlayer> weak = std::static_pointer_cast<VideoPlayer>(shared_from_this());
    link_ = DisplayLink::make(
        [weak](DisplayLink& link) {
            if (auto self = weak.lock()) self->tick(link.timestamp());
        },
        clock_);
    link_->setPaused(true);
    link_->addToRunLoop(RunLoop::main(), RunLoop::CommonModes);
    if (refusal) {
        // Reported like a file that fails to open: later, on the main queue.
        DispatchQueue::main()->async([weak, error = *refusal] {
            if (auto self = weak.lock()) self->opened(0, 0, 0, error);
        });
        return;
    }
    decoder_ = std::make_shared<Decoder>();
    decoder_->thread = std::thread([decoder = decoder_, path = std::move(path), limits, weak] {
        try {
            Decoder::run(decoder, path, limits, weak);
        } catch (const std::exception& e) {  // the decoder runs on its own thread: nothing may escape it
            DispatchQueue::main()->async([weak, what = std::string(e.what())] {
                if (auto self = weak.lock()) self->opened(0, 0, 0, mediaError(MediaErrorCode::ReadFailed, what));
            });
        }
    });
}

VideoPlayer::~VideoPlayer() {
    if (link_) link_->invalidate();
    if (decoder_) {
        {
            // Setting stop under the mutex keeps the worker from missing it between testing its
            // condition and going to sleep.
            std::lock_guard lock(decoder_->mutex);
            decoder_->stop = true;
        }
        decoder_->wake.notify_all();
        if (decoder_->thread.joinable()) {
            // A thread cannot join itself. Detached, it ends on its own, and its reference keeps
            // the Decoder alive until then.
            if (decoder_->thread.get_id() == std::this_thread::get_id())
                decoder_->thread.detach();
            else
                decoder_->thread.join();
        }
    }
}

// Failure is final: later results are ignored. Pictures may have been queued already, so success
// goes straight on to framesArrived().
void VideoPlayer::opened(int width, int height, double duration, std::optional<Error> error) {
    if (playerStatus() == VideoPlayerStatus::Failed) return;
    if (error) {
        error_ = std::move(error);
        playing_ = false;
        link_->setPaused(true);
        setStatus(static_cast<std::int64_t>(VideoPlayerStatus::Failed));
        return;
    }
    width_ = width;
    height_ = height;
    durationSeconds_ = duration;
    framesArrived();
}

// True once the queue is full, or when no more pictures will come and nothing is left to wait for.
bool VideoPlayer::isPlaybackLikelyToKeepUp() const {
    if (!decoder_) return false;
    std::lock_guard lock(decoder_->mutex);
    return decoder_->ended || decoder_->frames.size() >= static_cast<std::size_t>(BufferedFrames);
}

// Shows the one picture that is due regardless of the clock: the first after opening or after a
// seek. A width of 0 means that opened() has not run yet.
void VideoPlayer::framesArrived() {
    if (!firstFramePending_ || !decoder_ || playerStatus() == VideoPlayerStatus::Failed || width_ == 0) return;
    Decoder::Frame first;
    bool emptyStream = false;
    {
        std::lock_guard lock(decoder_->mutex);
        if (!decoder_->frames.empty()) {
            // Taken out under the lock but shown after it: a frame handler that called
            // isPlaybackLikelyToKeepUp() would otherwise lock the same mutex twice.
            first = std::move(decoder_->frames.front());
            decoder_->frames.pop_front();
        } else {
            emptyStream = decoder_->ended;
        }
    }
    decoder_->wake.notify_all();
    if (emptyStream) {
        if (playerStatus() == VideoPlayerStatus::Unknown) {
            opened(0, 0, 0, mediaError(MediaErrorCode::ReadFailed, "the video holds no pictures"));
        } else {
            // A stream that no longer decodes after a seek: nothing more to show.
            firstFramePending_ = false;
        }
        return;
    }
    // Nothing decoded yet: the first picture stays pending, and the next announcement or tick
    // tries again.
    if (!first.image) return;
    firstFramePending_ = false;
    show(std::move(first.image), first.time);
    // Set after show(), so whoever reacts to the status finds the picture already in place.
    if (playerStatus() == VideoPlayerStatus::Unknown) setStatus(static_cast<std::int64_t>(VideoPlayerStatus::ReadyToPlay));
}

void VideoPlayer::show(std::shared_ptr<Image> image, double time) {
    image_ = std::move(image);
    position_ = time;
    if (frameHandler_) frameHandler_(image_);
}

void VideoPlayer::play() {
    if (playerStatus() == VideoPlayerStatus::Failed || playing_) return;
    playing_ = true;
    // The clock restarts from now, so time spent paused is not played. A call while already
    // playing returns above, as it would lose the time since the last tick.
    lastTick_ = clock_->now();
    link_->setPaused(false);
}

void VideoPlayer::pause() {
    playing_ = false;
    link_->setPaused(true);
}

// Keeps the player playing or paused as it was. The old picture stays until the first one of the
// new generation arrives.
void VideoPlayer::seekToZero() {
    position_ = 0;
    endPosted_ = false;
    if (!decoder_ || playerStatus() == VideoPlayerStatus::Failed) return;
    {
        std::lock_guard lock(decoder_->mutex);
        // Generation, queue and end flag change under one lock, so the worker sees either the old
        // stream or the new one.
        ++decoder_->generation;
        decoder_->frames.clear();
        decoder_->ended = false;
    }
    decoder_->wake.notify_all();
    firstFramePending_ = true;
    lastTick_ = clock_->now();
}

void VideoPlayer::tick(double timestamp) {
    if (!playing_ || !decoder_) return;
    const double elapsed = std::max(0.0, timestamp - lastTick_);
    // Moved on even when this tick shows nothing, so time spent waiting is not added later as a
    // jump.
    lastTick_ = timestamp;
    if (firstFramePending_) {
        // After a seek the clock waits for the first picture.
        framesArrived();
        if (firstFramePending_) return;
    }
    const double target = position_ + elapsed;
    Decoder::Frame due;
    bool starved = false, ended = false;
    {
        std::lock_guard lock(decoder_->mutex);
        // Only the last due picture is kept. From position 1.00 with 0.10 elapsed, pictures at
        // 1.04 and 1.08 are taken, 1.08 is shown and 1.12 stays queued.
        while (!decoder_->frames.empty() && decoder_->frames.front().time <= target + kTimeSlack) {
            due = std::move(decoder_->frames.front());
            decoder_->frames.pop_front();
        }
        ended = decoder_->ended && decoder_->frames.empty();
        starved = decoder_->frames.empty() && !decoder_->ended;
    }
    decoder_->wake.notify_all();
    if (due.image) show(std::move(due.image), due.time);
    // Starved, the clock stays on the picture shown until the decoder catches up.
    if (!starved) position_ = target;
    // The last picture stays up for its time: with a duration of 2.0 and a last picture at 1.96,
    // the end comes when the clock reaches 2.0.
    if (ended && position_ + kTimeSlack >= std::max(durationSeconds_, 0.0)) {
        position_ = std::max(durationSeconds_, 0.0);
        playing_ = false;
        link_->setPaused(true);
        // One notification per pass: play() at the end stops again without a second one, until
        // seekToZero() clears the flag. Playback is stopped before posting, so an observer may
        // seek and play again.
        if (!endPosted_) {
            endPosted_ = true;
            auto self = std::static_pointer_cast<VideoPlayer>(shared_from_this());
            NotificationCenter::defaultCenter()->post(DidPlayToEndTimeNotification, self);
        }
    }
}

}  // namespace pf
