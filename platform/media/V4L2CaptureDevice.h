#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/media/CaptureDevice.h"

namespace pf {

// A camera behind the kernel's video capture interface (/dev/video*), streamed through mmap
// buffers. It takes YUYV when the device offers it, else MJPEG, and gives straight RGBA frames.
// It zooms with the device's absolute zoom control when there is one, else by the centred crop of
// CaptureDevice. A webcam does not know which side of a phone it faces: its position is
// unspecified, and it has no flash.
class V4L2CaptureDevice : public CaptureDevice {
public:
    // Zoom without a zoom control is a crop of the frame; beyond this it shows nothing useful.
    static constexpr double MaxCropZoom = 4.0;

    // Opens the device and checks that it streams (one frame arrives within the timeout). An
    // error says what failed: not a capture device, no format we read, no buffers, no frame.
    static Result<std::shared_ptr<V4L2CaptureDevice>> open(const std::string& path, double firstFrameTimeout = 2.0);
    ~V4L2CaptureDevice() override;

    cv::Size frameSize() const override;
    const std::string& path() const { return path_; }
    // The pixel format being streamed (V4L2_PIX_FMT_YUYV or V4L2_PIX_FMT_MJPEG).
    std::uint32_t pixelFormat() const { return pixelFormat_; }

    // YUYV 4:2:2 (two pixels in four bytes: Y0 U Y1 V) to straight RGBA, with the BT.601
    // video-range coefficients of the platform's colour conversions. `stride` is the bytes of a row.
    static cv::Mat rgbaFromYUYV(const std::uint8_t* bytes, int width, int height, std::size_t stride);
    // One MJPEG frame (a JPEG image; webcams may leave out the Huffman tables, which libjpeg-turbo
    // supplies) to straight RGBA.
    static Result<cv::Mat> rgbaFromMJPEG(const std::uint8_t* bytes, std::size_t size);

protected:
    Result<cv::Mat> readFrame() override;
    bool zoomsInHardware() const override { return hasZoomControl_; }
    void applyHardwareZoom(double factor) override;

private:
    V4L2CaptureDevice(std::string path, int fd, double maxZoom);
    Status start(double firstFrameTimeout);
    Result<cv::Mat> dequeue(double timeout);

    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    std::string path_;
    int fd_ = -1;
    std::mutex streamMutex_;
    std::vector<Buffer> buffers_;
    std::uint32_t pixelFormat_ = 0;
    int width_ = 0, height_ = 0;
    std::size_t stride_ = 0;
    bool hasZoomControl_ = false;
    int zoomMinimum_ = 0, zoomMaximum_ = 0;
};

}  // namespace pf
