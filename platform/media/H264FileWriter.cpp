/*
 * Turns pictures into an H.264 track in an MPEG-4 file. open sets up encoder, muxer and file; for
 * each picture the caller fills the shared frame, and writeFrame stamps it, sends it to the
 * encoder and drains the packets that are ready into the muxer. finish flushes the encoder and
 * writes the trailer. Since the encoder can hold pictures back and emit them in another order,
 * each duration waits in a map under the picture's timestamp. Without a successful finish the
 * destructor deletes the file.
 */
#include "platform/media/H264FileWriter.h"

#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <opencv2/imgproc.hpp>

#include "platform/media/MediaError.h"

namespace pf {

namespace {
constexpr AVRational kNanoseconds{1, 1000000000};
}

Result<std::unique_ptr<H264FileWriter>> H264FileWriter::open(const std::filesystem::path& path, const Options& options) {
    if (options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2)
        return mediaError(MediaErrorCode::InvalidInput, "H.264 4:2:0 needs even positive sides, not " +
                                                            std::to_string(options.width) + "x" +
                                                            std::to_string(options.height));
    if (options.timeBaseDenominator <= 0) return mediaError(MediaErrorCode::InvalidInput, "bad time base");
    quietMediaLibraries();
    std::unique_ptr<H264FileWriter> writer(new H264FileWriter());
    writer->path_ = path;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return mediaError(MediaErrorCode::CodecUnavailable, "libx264 is not available");
    int rc = avformat_alloc_output_context2(&writer->format_, nullptr, "mp4", path.c_str());
    if (rc < 0 || !writer->format_) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "MPEG-4 muxer", rc);
    writer->codec_ = avcodec_alloc_context3(codec);
    writer->stream_ = avformat_new_stream(writer->format_, nullptr);
    writer->frame_ = av_frame_alloc();
    writer->packet_ = av_packet_alloc();
    if (!writer->codec_ || !writer->stream_ || !writer->frame_ || !writer->packet_)
        return mediaError(MediaErrorCode::WriteFailed, "out of memory");
    AVCodecContext* c = writer->codec_;
    c->width = options.width;
    c->height = options.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, options.timeBaseDenominator};
    if (options.framesPerSecond > 0) c->framerate = AVRational{options.framesPerSecond, 1};
    // MPEG-4 keeps the H.264 parameter sets in the file header, so the encoder must put them in
    // its extradata instead of in the packets.
    if (writer->format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Private options are read when the encoder opens, so they are set before avcodec_open2. An
    // unknown name fails the open.
    for (const auto& [key, value] : options.encoderOptions) {
        rc = av_opt_set(c->priv_data, key.c_str(), value.c_str(), 0);
        if (rc < 0) return mediaErrorFromAV(MediaErrorCode::InvalidInput, "libx264 option " + key, rc);
    }
    rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "opening libx264", rc);
    rc = avcodec_parameters_from_context(writer->stream_->codecpar, c);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "stream parameters", rc);
    // Only a wish: avformat_write_header may pick another time base for the stream, so drain
    // rescales from the codec's to the stream's.
    writer->stream_->time_base = c->time_base;
    writer->frame_->format = AV_PIX_FMT_YUV420P;
    writer->frame_->width = options.width;
    writer->frame_->height = options.height;
    rc = av_frame_get_buffer(writer->frame_, 0);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "picture buffer", rc);
    rc = avio_open(&writer->format_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "opening " + path.string(), rc);
    // Set once the file has been opened here, so that an earlier failure does not make the
    // destructor delete a file that was already at the path.
    writer->fileOpened_ = true;
    rc = avformat_write_header(writer->format_, nullptr);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "MPEG-4 header", rc);
    return writer;
}

H264FileWriter::~H264FileWriter() {
    // A finish that closed the file leaves pb null, so it is not closed twice.
    // avformat_free_context below does not close it, but does free stream_.
    if (format_ && format_->pb) avio_closep(&format_->pb);
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_free_context(format_);
    if (fileOpened_ && !finished_) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

Status H264FileWriter::fillFrameFromRGBA(const cv::Mat& rgba) {
    if (rgba.type() != CV_8UC4 || rgba.cols != codec_->width || rgba.rows != codec_->height)
        return mediaError(MediaErrorCode::InvalidInput, "picture of another size or layout than the track");
    // Straight colour over black is the colour times alpha; ARGB with an opaque alpha byte.
    argb_.create(rgba.rows, rgba.cols, CV_8UC4);
    for (int y = 0; y < rgba.rows; ++y) {
        const std::uint8_t* s = rgba.ptr<std::uint8_t>(y);
        std::uint8_t* d = argb_.ptr<std::uint8_t>(y);
        for (int x = 0; x < rgba.cols; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            d[0] = 255;
            // Adding 127 rounds to the nearest value: 200 at alpha 128 is (25600 + 127) / 255 =
            // 100, and full alpha leaves 255 at 255.
            d[1] = static_cast<std::uint8_t>((s[0] * a + 127) / 255);
            d[2] = static_cast<std::uint8_t>((s[1] * a + 127) / 255);
            d[3] = static_cast<std::uint8_t>((s[2] * a + 127) / 255);
        }
    }
    scaler_ = sws_getCachedContext(scaler_, rgba.cols, rgba.rows, AV_PIX_FMT_ARGB, rgba.cols, rgba.rows,
                                   AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_) return mediaError(MediaErrorCode::WriteFailed, "no ARGB to YUV 4:2:0 conversion");
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a buffer of its own before it is overwritten.
    int rc = av_frame_make_writable(frame_);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "picture buffer", rc);
    const std::uint8_t* planes[1] = {argb_.data};
    const int strides[1] = {static_cast<int>(argb_.step[0])};
    sws_scale(scaler_, planes, strides, 0, rgba.rows, frame_->data, frame_->linesize);
    return {};
}

Status H264FileWriter::writeFrame(std::int64_t ptsNanoseconds, std::int64_t durationNanoseconds) {
    if (finished_) return mediaError(MediaErrorCode::InvalidInput, "the file is already finished");
    // At a time base of 1/90000, 33333333 ns becomes tick 3000, rounded to the nearest. Packets
    // come back with this pts, so it is the map key, and two pictures on one tick would share an
    // entry.
    frame_->pts = av_rescale_q(ptsNanoseconds, kNanoseconds, codec_->time_base);
    durations_[frame_->pts] = durationNanoseconds;
    const int rc = avcodec_send_frame(codec_, frame_);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "encoding a picture", rc);
    return drain(false);
}

// Receives until the encoder wants more input (EAGAIN) or has been flushed (AVERROR_EOF), both of
// which count as success. Emptying it after each picture keeps avcodec_send_frame from being
// refused for undelivered packets.
Status H264FileWriter::drain(bool flushing) {
    for (;;) {
        int rc = avcodec_receive_packet(codec_, packet_);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
        if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "encoding", rc);
        // Looked up before the rescaling, because the keys are in codec ticks.
        const auto found = durations_.find(packet_->pts);
        const std::int64_t durationNs = found == durations_.end() ? 0 : found->second;
        if (found != durations_.end()) durations_.erase(found);
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->duration = av_rescale_q(durationNs, kNanoseconds, stream_->time_base);
        packet_->stream_index = stream_->index;
        rc = av_interleaved_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "writing a packet", rc);
        (void)flushing;
    }
}

Status H264FileWriter::finish() {
    if (finished_) return {};
    // A null frame starts the flush; after it the encoder accepts no more pictures.
    int rc = avcodec_send_frame(codec_, nullptr);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "flushing the encoder", rc);
    if (auto status = drain(true); !status) return status;
    rc = av_write_trailer(format_);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "MPEG-4 index", rc);
    rc = avio_closep(&format_->pb);
    if (rc < 0) return mediaErrorFromAV(MediaErrorCode::WriteFailed, "closing " + path_.string(), rc);
    // Set last: a failure in a step above leaves it false, and the destructor then removes the
    // file.
    finished_ = true;
    return {};
}

}  // namespace pf
