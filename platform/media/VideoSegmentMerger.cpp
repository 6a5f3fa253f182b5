/*
 * Joins equally sized video segments into one H.264 file on a timeline counted in whole
 * nanoseconds. Opening the merger reads each segment's size and length and drops the reader again;
 * the timeline arithmetic then needs nothing but those stored lengths. Merging walks the output
 * pictures in time order, opens a decoding cursor for a segment when a picture of it is first
 * needed, and blends or copies into the writer's own frame. Cursors only move forwards, so the
 * times asked of one must not decrease.
 */
#include "platform/media/VideoSegmentMerger.h"

#include <algorithm>
#include <cstring>
#include <numeric>

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/media/H264FileWriter.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoFileReader.h"

namespace pf {

namespace {

// A segment read forwards in time: the picture shown at a local time is the last one whose
// timestamp is not after it.
class SegmentCursor {
public:
    // Returns with the first picture held and the reader already one picture ahead. pictureAt()
    // therefore has something to return even for a time before the first timestamp, and an
    // unreadable or empty segment fails here.
    static Result<std::unique_ptr<SegmentCursor>> open(const std::filesystem::path& path) {
        auto reader = VideoFileReader::open(path, VideoFileReader::Layout::YUV420P, VideoFileReader::Limits{0, 0, true});
        if (!reader) return reader.error();
        std::unique_ptr<SegmentCursor> cursor(new SegmentCursor());
        cursor->reader_ = std::move(*reader);
        cursor->current_ = av_frame_alloc();
        if (!cursor->current_) return mediaError(MediaErrorCode::ReadFailed, "out of memory");
        auto first = cursor->reader_->readNextFrame();
        if (!first) return first.error();
        if (!*first) return mediaError(MediaErrorCode::ReadFailed, "'" + path.string() + "' holds no picture");
        if (int rc = av_frame_ref(cursor->current_, cursor->reader_->frame()); rc < 0)
            return mediaErrorFromAV(MediaErrorCode::ReadFailed, "holding a picture", rc);
        cursor->nextAvailable_ = cursor->advance();
        if (!cursor->nextAvailable_) return cursor->nextAvailable_.error();
        return cursor;
    }
    // av_frame_free accepts a null frame, so a cursor abandoned halfway through open() is
    // destroyed without a special case.
    ~SegmentCursor() { av_frame_free(&current_); }

    // With pictures at 0, 40 and 80 ms, asking for 50 ms takes the one at 40 and leaves 80 waiting
    // in the reader. After the end of the stream the last picture keeps being returned. The frame
    // belongs to the cursor and holds its picture until the next call.
    Result<const AVFrame*> pictureAt(std::int64_t localNanoseconds) {
        while (*nextAvailable_ && reader_->framePtsNanoseconds() <= localNanoseconds) {
            // av_frame_ref expects an empty destination; without this the buffers held before
            // would leak.
            av_frame_unref(current_);
            if (int rc = av_frame_ref(current_, reader_->frame()); rc < 0)
                return mediaErrorFromAV(MediaErrorCode::ReadFailed, "holding a picture", rc);
            nextAvailable_ = advance();
            if (!nextAvailable_) return nextAvailable_.error();
        }
        return static_cast<const AVFrame*>(current_);
    }

private:
    SegmentCursor() = default;
    // The reader's frame is reused for every picture, so the current one is a copy of its planes.
    Result<bool> advance() { return reader_->readNextFrame(); }

    std::unique_ptr<VideoFileReader> reader_;
    AVFrame* current_ = nullptr;
    // True while the reader's frame holds the picture after current_, false once the stream has
    // ended.
    Result<bool> nextAvailable_ = false;
};

// Plane 0 is luma at full size, planes 1 and 2 are chroma at half size each way: 1280×720 has
// chroma of 640×360. Rows are copied singly because the two frames may pad their lines
// differently.
void copyPlanes(AVFrame* into, const AVFrame* from, int width, int height) {
    for (int p = 0; p < 3; ++p) {
        const int w = p ? width / 2 : width;
        const int h = p ? height / 2 : height;
        for (int y = 0; y < h; ++y)
            std::memcpy(into->data[p] + y * into->linesize[p], from->data[p] + y * from->linesize[p], w);
    }
}

// into = alpha × over + (1 − alpha) × under, per plane, alpha in 1/256.
void blendPlanes(AVFrame* into, const AVFrame* over, const AVFrame* under, double alpha, int width, int height) {
    // Rounded to the nearest step, so 0.5 becomes 128. At 256 the lower picture has weight 0 and
    // the upper one comes through unchanged.
    const int a = std::clamp(static_cast<int>(alpha * 256.0 + 0.5), 0, 256);
    for (int p = 0; p < 3; ++p) {
        const int w = p ? width / 2 : width;
        const int h = p ? height / 2 : height;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* o = over->data[p] + y * over->linesize[p];
            const std::uint8_t* u = under->data[p] + y * under->linesize[p];
            std::uint8_t* d = into->data[p] + y * into->linesize[p];
            // The 128 rounds to nearest. For o = 200, u = 100 and a = 64 the sum is 12800 + 19200
            // + 128, which shifts down to 125. The largest sum, 255 × 256 + 128, still gives 255.
            for (int x = 0; x < w; ++x) d[x] = static_cast<std::uint8_t>((o[x] * a + u[x] * (256 - a) + 128) >> 8);
        }
    }
}

}  // namespace

Result<std::unique_ptr<VideoSegmentMerger>> VideoSegmentMerger::open(std::vector<std::filesystem::path> segments) {
    if (segments.size() < 2) return mediaError(MediaErrorCode::InvalidInput, "merging needs at least two segments");
    std::unique_ptr<VideoSegmentMerger> merger(new VideoSegmentMerger());
    for (const auto& path : segments) {
        auto reader = VideoFileReader::open(path, VideoFileReader::Layout::YUV420P, VideoFileReader::Limits{0, 0, true});
        if (!reader) return reader.error();
        // Each accepted segment adds a duration, so an empty list marks the first one, whose size
        // the others must match.
        if (merger->durations_.empty()) {
            merger->width_ = (*reader)->width();
            merger->height_ = (*reader)->height();
        } else if ((*reader)->width() != merger->width_ || (*reader)->height() != merger->height_) {
            return mediaError(MediaErrorCode::InvalidInput, "all video segments should be of equal dimensions");
        }
        if ((*reader)->durationNanoseconds() <= 0)
            return mediaError(MediaErrorCode::ReadFailed, "'" + path.string() + "' has no length");
        merger->durations_.push_back((*reader)->durationNanoseconds());
    }
    // Moved only now, as the loop still reads the paths. From here segments_ and durations_ have
    // the same length and order.
    merger->segments_ = std::move(segments);
    return merger;
}

// Durations of 10, 8 and 6 s with a 1 s transition start at 0, 9 and 16 s, and the whole lasts 22
// s.
std::vector<std::int64_t> VideoSegmentMerger::segmentStarts(std::int64_t transition) const {
    std::vector<std::int64_t> starts;
    std::int64_t at = 0;
    for (std::size_t i = 0; i < durations_.size(); ++i) {
        starts.push_back(at);
        at += durations_[i] - transition;
    }
    return starts;
}

std::int64_t VideoSegmentMerger::totalDurationNanoseconds(std::int64_t transition) const {
    const std::int64_t sum = std::accumulate(durations_.begin(), durations_.end(), std::int64_t{0});
    return sum - static_cast<std::int64_t>(durations_.size() - 1) * transition;
}

std::int64_t VideoSegmentMerger::frameCount(std::int64_t transition, int fps) const {
    // The division rounds up: 1.01 s at 25 fps gives 26 pictures, the last at 1 s, while exactly 1
    // s gives 25, since a picture at the very end would lie outside.
    const std::int64_t total = totalDurationNanoseconds(transition);
    // Pictures at k/fps for every k with k/fps < total.
    return (total * fps + 999999999) / 1000000000;
}

double VideoSegmentMerger::opacity(std::size_t index, std::int64_t time, std::int64_t transition) const {
    if (index >= durations_.size()) return 0;
    const std::int64_t start = segmentStarts(transition)[index];
    const std::int64_t end = start + durations_[index];
    if (time < start || time >= end) return 0;
    const bool last = index + 1 == durations_.size();
    // Testing the transition here also keeps the division below from dividing by zero. For a
    // segment ending at 10 s with a 1 s transition, 9.25 s gives 0.75.
    if (last || transition <= 0 || time < end - transition) return 1;
    return static_cast<double>(end - time) / static_cast<double>(transition);
}

Status VideoSegmentMerger::merge(const std::filesystem::path& output, std::int64_t transition, int fps,
                                 Control& control) const {
    if (fps < 1 || fps > 60) return mediaError(MediaErrorCode::InvalidInput, "frame rate outside 1 to 60");
    // With this bound no segment starts before the one ahead of it, which the advance of `later`
    // relies on.
    if (transition < 0 || transition > *std::min_element(durations_.begin(), durations_.end()))
        return mediaError(MediaErrorCode::InvalidInput, "transition longer than a segment");
    H264FileWriter::Options options;
    options.width = width_;
    options.height = height_;
    options.timeBaseDenominator = fps;
    options.framesPerSecond = fps;
    options.encoderOptions = {{"preset", EncoderPreset}, {"crf", EncoderQuality}};
    auto writer = H264FileWriter::open(output, options);
    if (!writer) return writer.error();
    const std::vector<std::int64_t> starts = segmentStarts(transition);
    const std::int64_t total = totalDurationNanoseconds(transition);
    const std::int64_t frames = frameCount(transition, fps);
    std::vector<std::unique_ptr<SegmentCursor>> cursors(segments_.size());
    // Index of the last segment that has started. Only it and the one before it can have an open
    // cursor, so at most two files are being decoded.
    std::size_t later = 0;
    for (std::int64_t k = 0; k < frames; ++k) {
        if (control.cancelled.load()) return mediaError(MediaErrorCode::Cancelled, "the merge was cancelled");
        // Computed from k rather than summed, so rounding does not build up: at 30 fps picture 3
        // falls on 100000000 ns, not 99999999.
        const std::int64_t time = k * 1000000000 / fps;
        // A loop, because a segment as long as the transition starts together with the next one.
        while (later + 1 < segments_.size() && starts[later + 1] <= time) {
            // Segments behind the earlier one are done: let their files go.
            if (later >= 1) cursors[later - 1].reset();
            ++later;
        }
        auto pictureOf = [&](std::size_t i) -> Result<const AVFrame*> {
            if (!cursors[i]) {
                auto cursor = SegmentCursor::open(segments_[i]);
                if (!cursor) return cursor.error();
                cursors[i] = std::move(*cursor);
            }
            return cursors[i]->pictureAt(time - starts[i]);
        };
        auto laterPicture = pictureOf(later);
        if (!laterPicture) return laterPicture.error();
        AVFrame* target = (*writer)->frame();
        // The encoder may still hold a reference to the last picture's buffers; this gives the
        // frame its own before it is overwritten.
        if (int rc = av_frame_make_writable(target); rc < 0)
            return mediaErrorFromAV(MediaErrorCode::WriteFailed, "picture buffer", rc);
        const double alpha = later > 0 ? opacity(later - 1, time, transition) : 0.0;
        if (alpha > 0) {
            auto earlierPicture = pictureOf(later - 1);
            if (!earlierPicture) return earlierPicture.error();
            blendPlanes(target, *earlierPicture, *laterPicture, alpha, width_, height_);
        } else {
            copyPlanes(target, *laterPicture, width_, height_);
        }
        // Durations are differences of neighbouring start times, so they add up to the total. In
        // the 1.01 s example the last picture lasts 10 ms instead of 40.
        const std::int64_t next = std::min(total, (k + 1) * 1000000000 / fps);
        if (auto status = (*writer)->writeFrame(time, next - time); !status) return status;
        control.framesWritten.store(k + 1);
    }
    return (*writer)->finish();
}

}  // namespace pf
