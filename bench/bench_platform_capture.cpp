// The camera's still path on the synthetic camera: taking a frame and encoding it as the still
// output does (capture, crop for the zoom, JPEG with its orientation block), beside OpenCV's
// libjpeg-turbo encoding the same frame alone; and taking a frame for the preview beside a memcpy
// of a frame of the same size. Prints both ratios, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/CaptureSession.h"

namespace {
namespace bench_platform_capture {

std::shared_ptr<pf::CaptureDevice> backCamera() {
    for (const auto& d : pf::CaptureDevice::devices())
        if (d->position() == pf::CaptureDevicePosition::Back) return d;
    return nullptr;
}

void CaptureFrameAndEncode(benchmark::State& state) {
    auto camera = backCamera();
    for (auto _ : state) {
        auto frame = camera->captureFrame();
        auto jpeg = pf::CaptureStillImageOutput::encodeJPEG(*frame, pf::CaptureStillImageOutput::JpegQuality, 6);
        benchmark::DoNotOptimize(jpeg->data());
    }
}

void LibjpegEncodeOnly(benchmark::State& state) {
    const cv::Mat rgba = pf::CaptureBackEnd::syntheticFrame({640, 480}, 1.0, pf::CaptureDevicePosition::Back);
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    std::vector<uchar> out;
    for (auto _ : state) {
        cv::imencode(".jpg", bgr, out, {cv::IMWRITE_JPEG_QUALITY, pf::CaptureStillImageOutput::JpegQuality});
        benchmark::DoNotOptimize(out.data());
    }
}

void PreviewFrame(benchmark::State& state) {
    auto camera = backCamera();
    for (auto _ : state) {
        auto frame = camera->captureFrame();
        benchmark::DoNotOptimize(frame->data);
    }
}

void MemcpyFrame(benchmark::State& state) {
    const cv::Mat rgba = pf::CaptureBackEnd::syntheticFrame({640, 480}, 1.0, pf::CaptureDevicePosition::Back);
    cv::Mat copy(rgba.size(), rgba.type());
    for (auto _ : state) {
        std::memcpy(copy.data, rgba.data, rgba.total() * rgba.elemSize());
        benchmark::DoNotOptimize(copy.data);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(CaptureFrameAndEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegEncodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyFrame)->Unit(benchmark::kMillisecond);

void reportPlatformCapture(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-22s %10.3f ms = %8.2f x %-18s (%.3f ms)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nA 640 x 480 synthetic frame: the still path beside libjpeg-turbo alone, the preview's frame beside a memcpy:\n");
    ratio("CaptureFrameAndEncode", "LibjpegEncodeOnly");
    ratio("PreviewFrame", "MemcpyFrame");
}

const bool platformCaptureHooks = benchsupport::addFileHooks({.report = reportPlatformCapture});

}  // namespace bench_platform_capture
}  // namespace
