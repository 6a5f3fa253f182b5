// The camera's frames at 1920 x 1080: the synthetic camera delivering a frame to the preview (the
// frame the preview layer is handed) beside a memcpy of a frame of the same size; and the V4L2
// back-end's YUYV conversion of a 1080p frame beside OpenCV's. Prints the ratios, measured in the
// same run. The still path, shutter to saved, is measured with the application's metadata in
// bench_app_camera_still.cpp.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/V4L2CaptureDevice.h"

namespace {
namespace bench_platform_capture {

const cv::Size kFrame{1920, 1080};

void PreviewFrame(benchmark::State& state) {
    auto camera = std::make_shared<pf::SyntheticCaptureDevice>(pf::CaptureDevicePosition::Back, kFrame);
    for (auto _ : state) {
        auto frame = camera->captureFrame();
        if (!frame || frame->cols != kFrame.width || frame->rows != kFrame.height)
            return state.SkipWithError("the synthetic camera gives no 1080p frame");
        benchmark::DoNotOptimize(frame->data);
    }
}

void MemcpyFrame(benchmark::State& state) {
    const cv::Mat rgba = pf::CaptureBackEnd::syntheticFrame(kFrame, 1.0, pf::CaptureDevicePosition::Back);
    cv::Mat copy(rgba.size(), rgba.type());
    for (auto _ : state) {
        std::memcpy(copy.data, rgba.data, rgba.total() * rgba.elemSize());
        benchmark::DoNotOptimize(copy.data);
        benchmark::ClobberMemory();
    }
}

// A 1080p YUYV frame, as a webcam delivers it, to straight RGBA: the V4L2 back-end's conversion
// beside OpenCV's.
cv::Mat yuyv1080p() {
    cv::Mat rgb;
    cv::cvtColor(pf::CaptureBackEnd::syntheticFrame({1920, 1080}, 1.0, pf::CaptureDevicePosition::Back), rgb,
                 cv::COLOR_RGBA2RGB);
    cv::Mat yuv;
    cv::cvtColor(rgb, yuv, cv::COLOR_RGB2YUV);
    cv::Mat packed(1080, 1920, CV_8UC2);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; x += 2) {
            uchar* out = packed.ptr<uchar>(y) + x * 2;
            const cv::Vec3b a = yuv.at<cv::Vec3b>(y, x), b = yuv.at<cv::Vec3b>(y, x + 1);
            out[0] = a[0];
            out[1] = a[1];
            out[2] = b[0];
            out[3] = b[2];
        }
    return packed;
}

void V4L2YUYVToRGBA(benchmark::State& state) {
    const cv::Mat packed = yuyv1080p();
    for (auto _ : state) {
        cv::Mat rgba = pf::V4L2CaptureDevice::rgbaFromYUYV(packed.data, packed.cols, packed.rows, packed.step);
        benchmark::DoNotOptimize(rgba.data);
    }
}

void OpenCVYUYVToRGBA(benchmark::State& state) {
    const cv::Mat packed = yuyv1080p();
    for (auto _ : state) {
        cv::Mat rgba;
        cv::cvtColor(packed, rgba, cv::COLOR_YUV2RGBA_YUYV);
        benchmark::DoNotOptimize(rgba.data);
    }
}

BENCHMARK(V4L2YUYVToRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCVYUYVToRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyFrame)->Unit(benchmark::kMillisecond);

void reportPlatformCapture(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-22s %10.3f ms = %8.2f x %-18s (%.3f ms)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nA 1920 x 1080 synthetic frame delivered to the preview beside a memcpy of it:\n");
    ratio("PreviewFrame", "MemcpyFrame");
    r.heading("\nA 1920 x 1080 YUYV frame to RGBA: the V4L2 back-end's conversion beside cv::cvtColor:\n");
    ratio("V4L2YUYVToRGBA", "OpenCVYUYVToRGBA");
}

const bool platformCaptureHooks = benchsupport::addFileHooks({.report = reportPlatformCapture});

}  // namespace bench_platform_capture
}  // namespace
