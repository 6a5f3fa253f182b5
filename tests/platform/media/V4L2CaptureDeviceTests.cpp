#include "platform/media/V4L2CaptureDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {
namespace V4L2CaptureDeviceTests_ {

// A YUYV frame made from a real photograph (so that every chroma pair differs), with a row
// padding the way drivers pad rows.
cv::Mat yuyvFromPhoto(int width, int height, std::size_t stride) {
    cv::Mat photo = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    cv::resize(photo, photo, {width, height}, 0, 0, cv::INTER_AREA);
    cv::Mat yuv;
    cv::cvtColor(photo, yuv, cv::COLOR_BGR2YUV);
    cv::Mat packed(height, int(stride), CV_8UC1, cv::Scalar(0x5A));
    for (int y = 0; y < height; ++y) {
        const cv::Vec3b* row = yuv.ptr<cv::Vec3b>(y);
        std::uint8_t* out = packed.ptr<std::uint8_t>(y);
        for (int x = 0; x < width; x += 2) {
            out[x * 2 + 0] = row[x][0];
            out[x * 2 + 1] = std::uint8_t((row[x][1] + row[x + 1][1] + 1) / 2);
            out[x * 2 + 2] = row[x + 1][0];
            out[x * 2 + 3] = std::uint8_t((row[x][2] + row[x + 1][2] + 1) / 2);
        }
    }
    return packed;
}

// The conversion agrees with OpenCV's YUYV conversion, on full rows and on rows with padding.
TEST(V4L2CaptureDeviceTest, YUYVConversionMatchesOpenCV) {
    struct Case {
        int width, height;
        std::size_t stride;
    };
    for (const Case c : {Case{640, 480, 1280}, Case{322, 181, 672}}) {
        const cv::Mat packed = yuyvFromPhoto(c.width, c.height, c.stride);
        const cv::Mat rgba = pf::V4L2CaptureDevice::rgbaFromYUYV(packed.data, c.width, c.height, c.stride);
        // OpenCV reads a two-channel image of the frame's own width.
        cv::Mat dense(c.height, c.width, CV_8UC2);
        for (int y = 0; y < c.height; ++y) std::memcpy(dense.ptr(y), packed.ptr(y), std::size_t(c.width) * 2);
        cv::Mat reference;
        cv::cvtColor(dense, reference, cv::COLOR_YUV2RGBA_YUYV);
        ASSERT_EQ(rgba.size(), reference.size());
        ASSERT_EQ(rgba.type(), reference.type());
        EXPECT_LE(cv::norm(rgba, reference, cv::NORM_INF), 1.0) << c.width << "x" << c.height;
    }
    // An odd width: the pairs convert as in the even frame, the unpaired last column is opaque black.
    const cv::Mat packed = yuyvFromPhoto(320, 9, 648);
    const cv::Mat even = pf::V4L2CaptureDevice::rgbaFromYUYV(packed.data, 320, 9, 648);
    const cv::Mat odd = pf::V4L2CaptureDevice::rgbaFromYUYV(packed.data, 321, 9, 648);
    ASSERT_EQ(odd.size(), cv::Size(321, 9));
    EXPECT_EQ(cv::norm(odd.colRange(0, 320), even, cv::NORM_INF), 0);
    for (int y = 0; y < 9; ++y) EXPECT_EQ(odd.at<cv::Vec4b>(y, 320), cv::Vec4b(0, 0, 0, 255)) << "row " << y;
}

// An MJPEG frame decodes as OpenCV decodes the same JPEG; a damaged or foreign frame is an error.
TEST(V4L2CaptureDeviceTest, MJPEGDecodingMatchesOpenCVAndRefusesDamage) {
    cv::Mat photo = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    cv::resize(photo, photo, {640, 360}, 0, 0, cv::INTER_AREA);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", photo, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85}));
    auto rgba = pf::V4L2CaptureDevice::rgbaFromMJPEG(jpeg.data(), jpeg.size());
    ASSERT_TRUE(rgba.ok()) << rgba.error().localizedDescription();
    cv::Mat reference;
    cv::cvtColor(cv::imdecode(jpeg, cv::IMREAD_COLOR), reference, cv::COLOR_BGR2RGBA);
    ASSERT_EQ(rgba->size(), reference.size());
    EXPECT_LE(cv::norm(*rgba, reference, cv::NORM_INF), 2.0);

    std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + 200);
    const std::vector<std::uint8_t> foreign{0x89, 'P', 'N', 'G', 0, 0};
    EXPECT_FALSE(pf::V4L2CaptureDevice::rgbaFromMJPEG(foreign.data(), foreign.size()).ok());
    // A frame cut short still decodes (libjpeg fills the rest) or fails; it never crashes.
    (void)pf::V4L2CaptureDevice::rgbaFromMJPEG(cut.data(), cut.size());
    std::vector<std::uint8_t> garbage(jpeg.begin(), jpeg.begin() + 4);
    garbage.resize(64, 0x00);
    EXPECT_FALSE(pf::V4L2CaptureDevice::rgbaFromMJPEG(garbage.data(), garbage.size()).ok());
}

// Something that is not a capture device is refused with a message naming it.
TEST(V4L2CaptureDeviceTest, OpeningWhatIsNotACameraIsAnError) {
    for (const std::string path : {"/dev/null", "/nonexistent/video0"}) {
        auto device = pf::V4L2CaptureDevice::open(path, 0.5);
        ASSERT_FALSE(device.ok()) << path;
        EXPECT_NE(device.error().localizedDescription().find(path), std::string::npos);
    }
}

// With a real camera: a frame of the device's size arrives and zoom stays within its range.
TEST(V4L2CaptureDeviceTest, ARealDeviceStreamsFrames) {
    std::shared_ptr<pf::V4L2CaptureDevice> device;
    for (int index = 0; index < 10 && !device; ++index) {
        const std::string path = "/dev/video" + std::to_string(index);
        if (!std::filesystem::exists(path)) continue;
        if (auto opened = pf::V4L2CaptureDevice::open(path)) device = *opened;
    }
    if (!device) GTEST_SKIP() << "no Video4Linux camera streams here";
    EXPECT_EQ(device->position(), pf::CaptureDevicePosition::Unspecified);
    EXPECT_FALSE(device->hasFlash());
    auto frame = device->captureFrame();
    ASSERT_TRUE(frame.ok()) << frame.error().localizedDescription();
    EXPECT_EQ(frame->size(), device->frameSize());
    EXPECT_EQ(frame->type(), CV_8UC4);
    ASSERT_TRUE(device->lockForConfiguration().ok());
    EXPECT_TRUE(device->setVideoZoomFactor(std::min(2.0, device->videoMaxZoomFactor())).ok());
    device->unlockForConfiguration();
    auto zoomed = device->captureFrame();
    ASSERT_TRUE(zoomed.ok());
    EXPECT_EQ(zoomed->size(), device->frameSize());
}

}  // namespace V4L2CaptureDeviceTests_
}  // namespace
