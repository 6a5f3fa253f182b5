/*
 * Reads frames from a Video4Linux camera and hands them out as RGBA. open checks the node, reads
 * its zoom range and calls start, which picks YUYV or MJPEG, maps the driver's buffers, queues
 * them and waits for a first frame. After that dequeue waits for a filled buffer, converts its
 * bytes into a new image and gives the buffer back to the driver. streamMutex_ keeps this exchange
 * to one thread at a time. The object owns the descriptor and the mappings, also when start fails
 * halfway.
 */
#include "platform/media/V4L2CaptureDevice.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <opencv2/core/utility.hpp>

namespace pf {

namespace {

Error v4l2Error(const std::string& text) { return Error(CaptureErrorDomain, CaptureErrorDeviceNotAvailable, text); }

// Repeats a call that a signal interrupted, so that a signal is not taken for a device failure.
int xioctl(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::string errnoText() { return std::strerror(errno); }

// BT.601 video range in 20-bit fixed point, as the platform's colour conversions compute it.
constexpr int Shift = 20;
// Each factor is scaled by 2^20, so CY stands for 1.164 and CVR for 1.596. The sums fit an int:
// the largest, blue with luma and U both 255, is about 5.6e8.
constexpr int CY = 1220542, CUB = 2116026, CUG = -409993, CVG = -852492, CVR = 1673527;

inline std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::min(255, std::max(0, v))); }

struct MJPEGError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Jumps back to the setjmp in rgbaFromMJPEG, because libjpeg must not go on after an error and its
// default handler ends the process.
void mjpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<MJPEGError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

}  // namespace

// Converts rows of Y0 U Y1 V groups, four bytes giving two pixels that share their U and V. bytes
// must hold stride * height bytes; stride can exceed width * 2 when the driver pads its rows.
cv::Mat V4L2CaptureDevice::rgbaFromYUYV(const std::uint8_t* bytes, int width, int height, std::size_t stride) {
    // The products of each byte value with its coefficients are looked up (the luma's with the
    // rounding half folded in), so that a pixel costs three additions, three shifts and three
    // clamps; rows are converted in parallel bands.
    struct Tables {
        int luma[256], red[256], greenU[256], greenV[256], blue[256];
        Tables() {
            for (int i = 0; i < 256; ++i) {
                // Luma 16 is black and anything darker counts as 16. With neutral colour, 235
                // gives (219 * 1220542 + 524288) >> 20 = 255.
                luma[i] = std::max(0, i - 16) * CY + (1 << (Shift - 1));
                red[i] = CVR * (i - 128);
                greenU[i] = CUG * (i - 128);
                greenV[i] = CVG * (i - 128);
                blue[i] = CUB * (i - 128);
            }
        }
    };
    static const Tables tables;
    const Tables& t = tables;
    cv::Mat rgba(height, width, CV_8UC4);
    const int pairs = width / 2;
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const std::uint8_t* in = bytes + std::size_t(y) * stride;
            std::uint8_t* out = rgba.ptr<std::uint8_t>(y);
            for (int p = 0; p < pairs; ++p, in += 4, out += 8) {
                const int ruv = t.red[in[3]], guv = t.greenU[in[1]] + t.greenV[in[3]], buv = t.blue[in[1]];
                const int l0 = t.luma[in[0]], l1 = t.luma[in[2]];
                // Strong colours leave the byte range in both directions, so each channel is
                // clamped after the shift: luma 16 with V 0 gives a red of -204, which becomes 0.
                out[0] = clampByte((l0 + ruv) >> Shift);
                out[1] = clampByte((l0 + guv) >> Shift);
                out[2] = clampByte((l0 + buv) >> Shift);
                out[3] = 255;
                out[4] = clampByte((l1 + ruv) >> Shift);
                out[5] = clampByte((l1 + guv) >> Shift);
                out[6] = clampByte((l1 + buv) >> Shift);
                out[7] = 255;
            }
            // An odd last column has no pair and stays black.
            if (width % 2) {
                // For a width of 5, two pairs have moved out by 16 bytes, to the fifth pixel.
                out[0] = out[1] = out[2] = 0;
                out[3] = 255;
            }
        }
    });
    return rgba;
}

Result<cv::Mat> V4L2CaptureDevice::rgbaFromMJPEG(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return v4l2Error("The camera's frame is not a JPEG image");
    jpeg_decompress_struct info{};
    MJPEGError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = mjpegErrorExit;
    cv::Mat rgba;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return v4l2Error(std::string("The camera's JPEG frame cannot be decoded: ") + error.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header picks a default output colour space, so the choice comes after it, and
    // before jpeg_start_decompress, which settles the output size used below.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    rgba.create(int(info.output_height), int(info.output_width), CV_8UC4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.ptr<JSAMPLE>(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgba;
}

Result<std::shared_ptr<V4L2CaptureDevice>> V4L2CaptureDevice::open(const std::string& path, double firstFrameTimeout) {
    // Non-blocking, so that VIDIOC_DQBUF does not wait; dequeue waits in select instead, where it
    // can set a limit.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return v4l2Error("Cannot open " + path + ": " + errnoText());
    v4l2_capability capability{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &capability) < 0) {
        ::close(fd);
        return v4l2Error(path + " is not a video device");
    }
    // capabilities describes the whole physical device, device_caps just this node, where the
    // driver fills it in.
    const std::uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        ::close(fd);
        return v4l2Error(path + " does not stream video capture");
    }
    v4l2_queryctrl zoom{};
    zoom.id = V4L2_CID_ZOOM_ABSOLUTE;
    // The minimum must be positive because it divides the maximum below: a range of 100 to 500
    // gives a factor of 5.0.
    const bool hasZoom = xioctl(fd, VIDIOC_QUERYCTRL, &zoom) == 0 && !(zoom.flags & V4L2_CTRL_FLAG_DISABLED) &&
                         zoom.maximum > zoom.minimum && zoom.minimum > 0;
    // An absolute zoom control counts in the device's own units; its range gives the factor.
    const double maxZoom = hasZoom ? double(zoom.maximum) / double(zoom.minimum) : MaxCropZoom;
    // The device owns fd from here on, so a failing start no longer needs to close it by hand.
    std::shared_ptr<V4L2CaptureDevice> device(new V4L2CaptureDevice(path, fd, maxZoom));
    if (hasZoom) {
        device->hasZoomControl_ = true;
        device->zoomMinimum_ = zoom.minimum;
        device->zoomMaximum_ = zoom.maximum;
    }
    if (Status started = device->start(firstFrameTimeout); !started) return started.error();
    return device;
}

// The base class is built before the members, so it reads path before path_ moves from it.
V4L2CaptureDevice::V4L2CaptureDevice(std::string path, int fd, double maxZoom)
    : CaptureDevice("v4l2:" + path, "Video4Linux Camera " + path, CaptureDevicePosition::Unspecified, false, maxZoom),
      path_(std::move(path)),
      fd_(fd) {}

// Streaming stops before the buffers are unmapped, since the driver fills them until then.
V4L2CaptureDevice::~V4L2CaptureDevice() {
    if (fd_ >= 0) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    for (const Buffer& buffer : buffers_)
        if (buffer.start && buffer.start != MAP_FAILED) munmap(buffer.start, buffer.length);
    if (fd_ >= 0) ::close(fd_);
}

Status V4L2CaptureDevice::start(double firstFrameTimeout) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool chosen = false;
    // YUYV comes first and MJPEG is the fallback. A driver may accept the call yet change the
    // format or size, so the returned pixel format is compared here and the size is read back
    // below.
    for (std::uint32_t wanted : {std::uint32_t(V4L2_PIX_FMT_YUYV), std::uint32_t(V4L2_PIX_FMT_MJPEG)}) {
        format = {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = 1280;
        format.fmt.pix.height = 720;
        format.fmt.pix.pixelformat = wanted;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        if (xioctl(fd_, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == wanted) {
            chosen = true;
            break;
        }
    }
    if (!chosen) return v4l2Error(path_ + " offers neither YUYV nor MJPEG");
    pixelFormat_ = format.fmt.pix.pixelformat;
    width_ = int(format.fmt.pix.width);
    height_ = int(format.fmt.pix.height);
    // A driver that reports no row length gets two bytes per pixel, 2560 for a width of 1280.
    stride_ = format.fmt.pix.bytesperline ? format.fmt.pix.bytesperline : std::size_t(width_) * 2;
    if (width_ < 2 || height_ < 1) return v4l2Error(path_ + " reports an empty frame size");

    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver may grant more or fewer than four buffers; at least two are required, so that one
    // can fill while another is read.
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count < 2)
        return v4l2Error(path_ + " gives no streaming buffers: " + errnoText());
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) < 0) return v4l2Error(path_ + ": cannot query a buffer");
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED) return v4l2Error(path_ + ": cannot map a buffer: " + errnoText());
        // Kept in the driver's index order, since dequeue looks buffers up by index, and stored
        // before queueing, so that the destructor unmaps it if that fails.
        buffers_.push_back({start, buffer.length});
        if (xioctl(fd_, VIDIOC_QBUF, &buffer) < 0) return v4l2Error(path_ + ": cannot queue a buffer");
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) return v4l2Error(path_ + " does not start streaming: " + errnoText());
    // The frame is dropped; it only proves that the camera delivers a picture that can be
    // converted.
    auto first = dequeue(firstFrameTimeout);
    if (!first) return first.error();
    return {};
}

cv::Size V4L2CaptureDevice::frameSize() const { return {width_, height_}; }

Result<cv::Mat> V4L2CaptureDevice::dequeue(double timeout) {
    std::lock_guard lock(streamMutex_);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd_, &readable);
    timeval wait{};
    wait.tv_sec = long(timeout);
    wait.tv_usec = long((timeout - std::floor(timeout)) * 1e6);
    const int ready = select(fd_ + 1, &readable, nullptr, nullptr, &wait);
    if (ready <= 0) return v4l2Error(path_ + " delivered no frame in time");
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_DQBUF, &buffer) < 0) return v4l2Error(path_ + ": cannot take a frame: " + errnoText());
    Result<cv::Mat> frame = v4l2Error(path_ + ": a frame outside the buffers");
    if (buffer.index < buffers_.size()) {
        const auto* bytes = static_cast<const std::uint8_t*>(buffers_[buffer.index].start);
        const std::size_t used = std::min<std::size_t>(buffer.bytesused, buffers_[buffer.index].length);
        if (pixelFormat_ == V4L2_PIX_FMT_YUYV) {
            if (used < stride_ * std::size_t(height_))
                frame = v4l2Error(path_ + " delivered a short frame");
            else
                frame = rgbaFromYUYV(bytes, width_, height_, stride_);
        } else {
            frame = rgbaFromMJPEG(bytes, used);
        }
    }
    // Done after the conversion, which copies the pixels, because the driver may overwrite the
    // buffer once it is queued. Frames that fail to convert get here too; otherwise their buffers
    // would be lost to the stream.
    xioctl(fd_, VIDIOC_QBUF, &buffer);
    return frame;
}

Result<cv::Mat> V4L2CaptureDevice::readFrame() {
    settleAdjustments();
    return dequeue(1.0);
}

void V4L2CaptureDevice::applyHardwareZoom(double factor) {
    v4l2_control control{};
    control.id = V4L2_CID_ZOOM_ABSOLUTE;
    // Factor 1 is the control's minimum: with a range of 100 to 500, 2.5 gives 250 and 6 is held
    // at 500.
    control.value = std::clamp(int(std::lround(zoomMinimum_ * factor)), zoomMinimum_, zoomMaximum_);
    xioctl(fd_, VIDIOC_S_CTRL, &control);
}

}  // namespace pf
