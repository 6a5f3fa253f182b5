/*
 * Turns a media file into converted pictures that the caller pulls one by one. open() builds the
 * chain in order (demuxer, stream choice, limits, decoder, output buffer) and hands out a reader
 * only when every step worked. readNextFrame() asks the decoder for a picture first and feeds it
 * packets while it has none, so one call may read many packets or none. Pictures are converted
 * into the single converted_ frame, whose content the next picture replaces. rewind() resets
 * demuxer, decoder and end-of-input state together.
 */
#include "platform/media/VideoFileReader.h"

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/media/MediaError.h"

namespace pf {

// The reader owns whatever is allocated from the first line on, so each early return releases the
// partly built chain through the destructor.
Result<std::unique_ptr<VideoFileReader>> VideoFileReader::open(const std::filesystem::path& path, Layout layout,
                                                               const Limits& limits) {
    quietMediaLibraries();
    std::unique_ptr<VideoFileReader> reader(new VideoFileReader());
    int rc = avformat_open_input(&reader->format_, path.c_str(), nullptr, nullptr);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "opening '" + path.string() + "'", rc);
    rc = avformat_find_stream_info(reader->format_, nullptr);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "reading '" + path.string() + "'", rc);
    int videoStreams = 0;
    // The first video stream is the one read, but counting goes on because videoOnly needs the
    // total.
    for (unsigned i = 0; i < reader->format_->nb_streams; ++i) {
        if (reader->format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (videoStreams++ == 0) reader->streamIndex_ = static_cast<int>(i);
        }
    }
    if (videoStreams == 0)
        return mediaError(MediaErrorCode::ReadFailed, "'" + path.string() + "' holds no video stream");
    // Both counts matter: a file with one video and one audio stream has videoStreams 1 but
    // nb_streams 2, and is refused.
    if (limits.videoOnly && (videoStreams != 1 || reader->format_->nb_streams != 1))
        return mediaError(MediaErrorCode::ReadFailed, "'" + path.string() + "' must hold a single video track");
    AVStream* stream = reader->format_->streams[reader->streamIndex_];
    reader->width_ = stream->codecpar->width;
    reader->height_ = stream->codecpar->height;
    if (reader->width_ <= 0 || reader->height_ <= 0)
        return mediaError(MediaErrorCode::ReadFailed, "'" + path.string() + "' has a video track without a size");
    // Stream durations count in the stream's time base: 90000 at 1/30000 is 3 s, stored as
    // 3000000000. The container's counts in AV_TIME_BASE units. With neither, durationNs_ stays 0.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        reader->durationNs_ = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000000000});
    else if (reader->format_->duration != AV_NOPTS_VALUE && reader->format_->duration > 0)
        reader->durationNs_ = av_rescale(reader->format_->duration, 1000000000, AV_TIME_BASE);
    reader->startTime_ = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    reader->declaredPackets_ = stream->nb_frames > 0 ? stream->nb_frames : 0;
    // A file whose index places pictures past its end was cut short: found here, before playing
    // reaches the cut.
    if (const int entries = avformat_index_get_entries_count(stream); entries > 0 && reader->format_->pb) {
        // For example, a last entry at byte 9000 with 500 bytes runs to 9500, so a file of 8000
        // bytes is refused. avio_size() is negative when the size is unknown, and the test is then
        // skipped.
        const AVIndexEntry* last = avformat_index_get_entry(stream, entries - 1);
        const std::int64_t size = avio_size(reader->format_->pb);
        if (last && size > 0 && last->pos + last->size > size)
            return mediaError(MediaErrorCode::ReadFailed, "the video is cut short: its pictures run to byte " +
                                                              std::to_string(last->pos + last->size) +
                                                              " of a file of " + std::to_string(size) + " bytes");
    }
    if (limits.maxSide > 0 && (reader->width_ > limits.maxSide || reader->height_ > limits.maxSide))
        return mediaError(MediaErrorCode::TooLarge, "'" + path.string() + "' is larger than the allowed size");
    if (limits.maxDurationNanoseconds > 0 && reader->durationNs_ > limits.maxDurationNanoseconds)
        return mediaError(MediaErrorCode::TooLarge, "'" + path.string() + "' is longer than the allowed length");
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return mediaError(MediaErrorCode::CodecUnavailable, "no decoder for '" + path.string() + "'");
    reader->codec_ = avcodec_alloc_context3(decoder);
    reader->packet_ = av_packet_alloc();
    reader->decoded_ = av_frame_alloc();
    reader->converted_ = av_frame_alloc();
    // One check serves all four allocations, since the destructor frees those that succeeded and
    // accepts null for the rest.
    if (!reader->codec_ || !reader->packet_ || !reader->decoded_ || !reader->converted_)
        return mediaError(MediaErrorCode::ReadFailed, "out of memory");
    rc = avcodec_parameters_to_context(reader->codec_, stream->codecpar);
    if (rc >= 0) {
        reader->codec_->thread_count = 1;
        rc = avcodec_open2(reader->codec_, decoder, nullptr);
    }
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "opening the decoder", rc);
    reader->outputFormat_ = layout == Layout::YUV420P ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGBA;
    reader->converted_->format = reader->outputFormat_;
    reader->converted_->width = reader->width_;
    reader->converted_->height = reader->height_;
    // Format and size must be set before this call, which derives the planes from them. Alignment
    // 0 lets the library choose, so a row may be longer than its pixels and users must step by
    // linesize.
    rc = av_frame_get_buffer(reader->converted_, 0);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "picture buffer", rc);
    return reader;
}

// Also runs on a reader that open() gave up halfway: these calls all accept null. The pointer from
// frame() dies here.
VideoFileReader::~VideoFileReader() {
    sws_freeContext(scaler_);
    av_frame_free(&converted_);
    av_frame_free(&decoded_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

// Decoders reorder and delay pictures, so one packet may yield none or several. The loop therefore
// drains before it feeds, and leaves only with a picture, the end or an error.
Result<bool> VideoFileReader::readNextFrame() {
    for (;;) {
        int rc = avcodec_receive_frame(codec_, decoded_);
        if (rc >= 0) {
            // converted_ and the scaler are set up for the size found in open(), so a picture of
            // another size cannot go through them.
            if (decoded_->width != width_ || decoded_->height != height_) {
                av_frame_unref(decoded_);
                return mediaError(MediaErrorCode::ReadFailed, "the video changes its size");
            }
            AVStream* stream = format_->streams[streamIndex_];
            const std::int64_t pts = decoded_->best_effort_timestamp == AV_NOPTS_VALUE ? decoded_->pts
                                                                                         : decoded_->best_effort_timestamp;
            // With a time base of 1/30000, a start of 1500 and a pts of 4500, the picture is at
            // 3000/30000 s, or 100000000 ns.
            framePtsNs_ = pts == AV_NOPTS_VALUE ? 0
                                                : av_rescale_q(pts - startTime_, stream->time_base,
                                                               AVRational{1, 1000000000});
            // Returns the same context while the parameters match, else frees it and makes
            // another, so the result must be stored back. The source format comes from the picture
            // itself, as it may differ between pictures.
            scaler_ = sws_getCachedContext(scaler_, width_, height_, static_cast<AVPixelFormat>(decoded_->format),
                                           width_, height_, static_cast<AVPixelFormat>(outputFormat_),
                                           SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (!scaler_) {
                av_frame_unref(decoded_);
                return mediaError(MediaErrorCode::ReadFailed, "no conversion for the decoded pictures");
            }
            // If someone still holds a reference to the last picture's buffer, this gives
            // converted_ a new one instead of writing over theirs. Its data pointers may therefore
            // change between calls.
            rc = av_frame_make_writable(converted_);
            if (rc < 0) {
                av_frame_unref(decoded_);
                return mediaErrorFromAV(MediaErrorCode::ReadFailed, "picture buffer", rc);
            }
            sws_scale(scaler_, decoded_->data, decoded_->linesize, 0, height_, converted_->data, converted_->linesize);
            av_frame_unref(decoded_);
            return true;
        }
        if (rc == AVERROR_EOF) return false;
        if (rc != AVERROR(EAGAIN)) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "decoding", rc);
        // With no input left to give, a decoder still asking for some has nothing more to deliver.
        // Without this the loop would read past the end again.
        if (inputEnded_) return false;
        rc = av_read_frame(format_, packet_);
        if (rc == AVERROR_EOF) {
            // If 300 are declared and reading ends after 240, this fails. A stream that declares
            // nothing has 0 here and simply ends.
            if (declaredPackets_ > 0 && packetsRead_ < declaredPackets_)
                return mediaError(MediaErrorCode::ReadFailed, "the video is cut short: it ends after " +
                                                                  std::to_string(packetsRead_) + " of its " +
                                                                  std::to_string(declaredPackets_) + " pictures");
            // Flushing: the decoder gives the pictures it holds, then AVERROR_EOF.
            inputEnded_ = true;
            rc = avcodec_send_packet(codec_, nullptr);
            if (rc < 0 && rc != AVERROR_EOF) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "decoding", rc);
            continue;
        }
        if (rc < 0) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "reading", rc);
        if (packet_->stream_index == streamIndex_) {
            ++packetsRead_;
            rc = avcodec_send_packet(codec_, packet_);
        }
        // The decoder keeps its own reference to the data, so the packet is released on every
        // path, before the error check. For a skipped stream's packet, rc still holds the
        // successful read.
        av_packet_unref(packet_);
        if (rc < 0 && rc != AVERROR(EAGAIN)) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "decoding", rc);
    }
}

Status VideoFileReader::rewind() {
    // BACKWARD lands on a key frame at or before the start, from which decoding can begin.
    int rc = av_seek_frame(format_, streamIndex_, startTime_, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::ReadFailed, "seeking to the start", rc);
    // Drops the pictures still held and ends the draining state, in which the decoder would go on
    // answering AVERROR_EOF.
    avcodec_flush_buffers(codec_);
    inputEnded_ = false;
    // Counting on from the previous pass would hide a cut in the next one from the check against
    // declaredPackets_.
    packetsRead_ = 0;
    return {};
}

}  // namespace pf
