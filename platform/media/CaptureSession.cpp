/*
 * Takes still photos from a running camera and turns them into oriented JPEG data. A request reads
 * a frame through the session, from the device of its first input, on the calling thread; a pool
 * block then encodes it and hands the handler either the bytes or an error. The session keeps its
 * outputs alive while an output refers back weakly, so the two form no ownership cycle. One mutex
 * guards the session's configuration, another the output's count of captures in flight.
 */
#include "platform/media/CaptureSession.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>

#include "platform/foundation/DispatchQueue.h"

namespace pf {

namespace {

Error sessionError(long code, const std::string& text) {
    return Error(CaptureErrorDomain, code, text);
}

// manager has to stay the first member: libjpeg hands back a pointer to it, and
// captureJpegErrorExit casts that pointer to the whole struct.
struct CaptureJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect error_exit to return, and its default ends the process. The message is
// formatted before the jump because it is built from the compressor's state, which is destroyed
// afterwards.
void captureJpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<CaptureJpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// An APP1 block "Exif\0\0" with a little-endian TIFF header and one IFD of one entry: the
// orientation (tag 0x0112, SHORT).
std::vector<std::uint8_t> exifOrientationBlock(int orientation) {
    std::vector<std::uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0,
                                   1, 0, 0, 0, std::uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
    return b;
}

}  // namespace

Result<std::shared_ptr<CaptureDeviceInput>> CaptureDeviceInput::make(const std::shared_ptr<CaptureDevice>& device) {
    if (!device) return sessionError(CaptureErrorDeviceNotAvailable, "No camera to take input from");
    if (CaptureDevice::authorizationStatus() != CaptureAuthorizationStatus::Authorized)
        return sessionError(CaptureErrorApplicationIsNotAuthorizedToUseDevice,
                            "The application is not authorized to use the camera");
    return std::make_shared<CaptureDeviceInput>(device);
}

// When shown, code 3 turns the picture by 180 degrees, 8 by a quarter turn counterclockwise and 6
// by a quarter turn clockwise. Portrait needs no turn, so 1 shares the default with unknown
// values.
int CaptureStillImageOutput::exifOrientationForVideoOrientation(std::int64_t videoOrientation) {
    // The sensor's frames are upright for a device held in portrait.
    switch (videoOrientation) {
        case 2: return 3;
        case 3: return 8;
        case 4: return 6;
        default: return 1;
    }
}

Result<std::vector<std::uint8_t>> CaptureStillImageOutput::encodeJPEG(const cv::Mat& rgba, int quality,
                                                                      int exifOrientation) {
    if (rgba.empty() || rgba.type() != CV_8UC4)
        return Error(CaptureErrorDomain, CaptureErrorDeviceNotAvailable, "The frame to encode is not RGBA");
    jpeg_compress_struct info{};
    CaptureJpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = captureJpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The first pass returns 0 and goes on; a libjpeg error comes back here with 1. It is set
    // before jpeg_create_compress because that call can already fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return Error(CaptureErrorDomain, CaptureErrorDeviceNotAvailable,
                     std::string("Encoding the photo failed: ") + error.message);
    }
    jpeg_create_compress(&info);
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed, to be
    // released with free. Pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgba.cols);
    info.image_height = JDIMENSION(rgba.rows);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    // The defaults depend on in_color_space, so that is set before; they also reset the quality,
    // so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::vector<std::uint8_t> exif = exifOrientationBlock(exifOrientation);
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgba.ptr<unsigned char>(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> data(buffer, buffer + size);
    std::free(buffer);
    return data;
}

std::shared_ptr<CaptureSession> CaptureStillImageOutput::session() const {
    return session_.lock();
}

void CaptureStillImageOutput::captureStillImageAsynchronously(std::int64_t videoOrientation,
                                                              CompletionHandler handler) {
    // Keeps the output alive until the block has run, even when the caller drops it. The output
    // must already be held by a shared_ptr.
    auto self = std::static_pointer_cast<CaptureStillImageOutput>(shared_from_this());
    countCapture(+1);
    // The frame is taken now, as the shutter opens; the encoding runs on the pool.
    auto session = session_.lock();
    // A missing session is not reported here but carried as a failed frame, so the handler gets
    // that error from the pool like the others.
    Result<cv::Mat> frame = session ? session->currentFrame()
                                    : Result<cv::Mat>(sessionError(CaptureErrorSessionNotRunning,
                                                                   "The still output belongs to no session"));
    DispatchQueue::global()->async([self, frame = std::move(frame), videoOrientation, handler = std::move(handler)] {
        // Exactly one of the two is filled by the time the handler is called.
        std::optional<std::vector<std::uint8_t>> jpeg;
        std::optional<Error> error;
        if (!frame) {
            error = frame.error();
        } else {
            auto encoded = encodeJPEG(*frame, JpegQuality, exifOrientationForVideoOrientation(videoOrientation));
            if (encoded)
                jpeg = std::move(*encoded);
            else
                error = encoded.error();
        }
        try {
            if (handler) handler(std::move(jpeg), std::move(error));
        } catch (const std::exception& e) {  // the handler runs in a queued block: nothing may escape it
            std::fprintf(stderr, "Still capture handler failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Still capture handler failed\n");
        }
        // Counted down after the handler, also when it threw, or the property would stay true.
        self->countCapture(-1);
    });
}

// Notifies only when the count leaves or reaches zero: two overlapping requests count 1, 2, 1, 0
// and change the property twice. changeValue runs under the mutex, which is not recursive, so an
// observer must not start another capture on this output from within its call.
void CaptureStillImageOutput::countCapture(int delta) {
    std::lock_guard lock(captureChangeMutex_);
    const bool was = capturesInFlight_ > 0;
    capturesInFlight_ += delta;
    const bool now = capturesInFlight_ > 0;
    if (was != now) changeValue("capturingStillImage", [&] { capturing_.store(now, std::memory_order_release); });
}

CaptureSession::~CaptureSession() = default;

std::string CaptureSession::sessionPreset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

void CaptureSession::setSessionPreset(std::string preset) {
    std::lock_guard lock(mutex_);
    preset_ = std::move(preset);
}

void CaptureSession::beginConfiguration() {
    std::lock_guard lock(mutex_);
    ++configurationDepth_;
}

void CaptureSession::commitConfiguration() {
    std::lock_guard lock(mutex_);
    if (configurationDepth_ > 0) --configurationDepth_;
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
    std::lock_guard lock(mutex_);
    return input && inputs_.empty();  // one video input at a time
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    if (!canAddInput(input)) throw std::invalid_argument("The session cannot add this input");
    std::lock_guard lock(mutex_);
    inputs_.push_back(input);
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    std::lock_guard lock(mutex_);
    std::erase(inputs_, input);
}

std::vector<std::shared_ptr<CaptureDeviceInput>> CaptureSession::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureStillImageOutput>& output) const {
    std::lock_guard lock(mutex_);
    // An output whose former session is gone can be added again, because its weak pointer has
    // expired.
    return output && !output->session_.lock() && outputs_.empty();
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureStillImageOutput>& output) {
    if (!canAddOutput(output)) throw std::invalid_argument("The session cannot add this output");
    std::lock_guard lock(mutex_);
    output->session_ = std::static_pointer_cast<CaptureSession>(shared_from_this());
    outputs_.push_back(output);
}

std::vector<std::shared_ptr<CaptureStillImageOutput>> CaptureSession::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

std::shared_ptr<CaptureDevice> CaptureSession::device() const {
    std::lock_guard lock(mutex_);
    return inputs_.empty() ? nullptr : inputs_.front()->device();
}

void CaptureSession::startRunning() {
    setRunningIfStill(false, true);
}

void CaptureSession::stopRunning() {
    setRunningIfStill(true, false);
}

Result<cv::Mat> CaptureSession::currentFrame() {
    if (!running()) return sessionError(CaptureErrorSessionNotRunning, "The capture session is not running");
    auto camera = device();
    if (!camera) return sessionError(CaptureErrorDeviceNotAvailable, "The capture session has no camera");
    // device() has released mutex_ by now, so waiting for a frame does not hold up configuration
    // calls.
    return camera->captureFrame();
}

}  // namespace pf
