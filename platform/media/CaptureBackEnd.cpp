/*
 * Picks the process's cameras and draws the synthetic picture. The first call of shared() runs the
 * constructor, which searches for a V4L2 device and falls back to two synthetic ones. Two
 * process-wide flags live outside the instance, so the choice can be forced, or found to be made,
 * without creating it. Synthetic devices draw each frame from the shared clock through
 * syntheticFrame().
 */
#include "platform/media/CaptureBackEnd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/media/V4L2CaptureDevice.h"

namespace pf {

namespace {

// A function-local static is ready even when the call comes from another file's static
// initialiser.
std::atomic<bool>& syntheticForced() {
    static std::atomic<bool> forced{false};
    return forced;
}

// Tells useSyntheticCamera() whether the choice was made; asking shared() instead would make it.
std::atomic<bool>& backEndChosen() {
    static std::atomic<bool> chosen{false};
    return chosen;
}

}  // namespace

void CaptureBackEnd::useSyntheticCamera() {
    syntheticForced() = true;
    // The flag is tested first so that shared() is not what creates the back-end. If another
    // thread is still in the constructor, shared() waits for it, so the name read here is final.
    if (backEndChosen() && shared().name() != "synthetic")
        std::fprintf(stderr, "Camera: the back-end was chosen already (%s); the synthetic camera is not used\n",
                     shared().name().c_str());
}

CaptureBackEnd& CaptureBackEnd::shared() {
    static CaptureBackEnd* backEnd = new CaptureBackEnd();  // devices outlive every session
    return *backEnd;
}

CaptureBackEnd::CaptureBackEnd() {
    backEndChosen() = true;
    const char* asked = std::getenv(EnvironmentVariable);
    // Any other value, "v4l2" included, leads to the device search with the synthetic fallback.
    const bool forced = syntheticForced() || (asked && std::string(asked) == "synthetic");
    if (asked && *asked && std::string(asked) != "synthetic" && std::string(asked) != "v4l2")
        std::fprintf(stderr, "%s=%s is not known here (synthetic or v4l2)\n", EnvironmentVariable, asked);
    if (!forced) {
        // The loop ends at the first device that opens, so at most one V4L2 camera is listed. If
        // video0 fails to open, video1 is missing and video2 works, video0 is logged, video1 is
        // passed over silently and video2 is used.
        for (int index = 0; index < 10 && devices_.empty(); ++index) {
            const std::string path = "/dev/video" + std::to_string(index);
            std::error_code ignored;
            // The error_code overload does not throw; a path that cannot be examined counts as
            // missing.
            if (!std::filesystem::exists(path, ignored)) continue;
            auto device = V4L2CaptureDevice::open(path);
            if (device) {
                name_ = "v4l2 " + path;
                devices_.push_back(*device);
            } else {
                std::fprintf(stderr, "Camera: %s\n", device.error().localizedDescription().c_str());
            }
        }
    }
    if (devices_.empty()) {
        name_ = "synthetic";
        devices_.push_back(std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Back));
        devices_.push_back(std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Front));
        std::fprintf(stderr, "Camera: the synthetic camera (a moving test pattern), %zu devices\n", devices_.size());
    } else {
        // The name is "v4l2 " followed by the path, so skipping 5 characters leaves the path.
        std::fprintf(stderr, "Camera: the Video4Linux device %s\n", name_.c_str() + 5);
    }
}

// Any position but Front gets the back camera's names, flash and zoom, while position() still
// reports the value passed in.
SyntheticCaptureDevice::SyntheticCaptureDevice(CaptureDevicePosition position, cv::Size frameSize)
    : CaptureDevice(position == CaptureDevicePosition::Front ? "synthetic-front" : "synthetic-back",
                    position == CaptureDevicePosition::Front ? "Synthetic Front Camera" : "Synthetic Back Camera",
                    position, position != CaptureDevicePosition::Front,
                    position == CaptureDevicePosition::Front ? 1.0 : MaxZoomBack),
      frameSize_(frameSize) {}

cv::Mat CaptureBackEnd::syntheticFrame(cv::Size size, double time, CaptureDevicePosition position) {
    // Eight vertical colour bars that slide one frame width every 8 seconds, over a vertical
    // brightness ramp, with a white disc circling the centre once every 4 seconds. The front camera
    // shows the bars in the reverse order, so that the two are told apart.
    static const cv::Vec4b bars[8] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255},
                                      {0, 255, 0, 255},     {255, 0, 255, 255}, {255, 0, 0, 255},
                                      {0, 0, 255, 255},     {32, 32, 32, 255}};
    cv::Mat frame(size, CV_8UC4);
    // At 2 seconds and width 640, 2 / 8 gives 0.25 and a shift of 160 columns, so column 0 shows
    // bar 160 * 8 / 640 = 2, or bar 5 on the front camera.
    const int shift = int(std::floor(std::fmod(time / 8.0, 1.0) * size.width));
    // The bars are the same in each row, so they are worked out once and only shaded per row.
    std::vector<cv::Vec4b> barRow(std::size_t(size.width));
    for (int x = 0; x < size.width; ++x) {
        int bar = ((x + shift) % size.width) * 8 / size.width;
        if (position == CaptureDevicePosition::Front) bar = 7 - bar;
        barRow[std::size_t(x)] = bars[bar];
    }
    for (int y = 0; y < size.height; ++y) {
        // The shade in 1/256ths, so that a row is a multiply and a shift per channel.
        const int shade = int((0.55 + 0.45 * (1.0 - double(y) / size.height)) * 256 + 0.5);
        cv::Vec4b* row = frame.ptr<cv::Vec4b>(y);
        for (int x = 0; x < size.width; ++x) {
            const cv::Vec4b& c = barRow[std::size_t(x)];
            row[x] = {uchar((c[0] * shade) >> 8), uchar((c[1] * shade) >> 8), uchar((c[2] * shade) >> 8), 255};
        }
    }
    const double angle = time / 4.0 * 2 * 3.14159265358979323846;
    // In a 640 x 480 frame the disc is at (480, 240) at time 0 and at (320, 360) one second later,
    // since y grows downwards. It is drawn after the shading and so stays full white.
    const cv::Point centre(int(std::lround(size.width / 2.0 + std::cos(angle) * size.width / 4.0)),
                           int(std::lround(size.height / 2.0 + std::sin(angle) * size.height / 4.0)));
    cv::circle(frame, centre, std::max(1, size.height / 10), cv::Scalar(255, 255, 255, 255), cv::FILLED, cv::LINE_8);
    return frame;
}

Result<cv::Mat> SyntheticCaptureDevice::readFrame() {
    // The adjustments a focus or exposure change started are over by the next frame.
    settleAdjustments();
    return CaptureBackEnd::syntheticFrame(frameSize(), Clock::shared()->now(), position());
}

}  // namespace pf
