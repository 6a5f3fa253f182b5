#pragma once

// Shared by the processor benchmarks: a GL context, a photo-sized input, a wait for the GPU, and
// the timing of a GPU job beside the OpenCV job that does the same work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"

namespace procbench {

inline constexpr int kWidth = 4000, kHeight = 3000;

// One context for the whole run, made current again on every call: another file's finishing
// hook may have cleared the thread's context since it was made. OpenCV gets as many threads as
// llvmpipe (LP_NUM_THREADS) when that is set, so that both sides work with the same cores.
inline void makeContextCurrent() {
    static auto context = [] {
        if (const char* threads = std::getenv("LP_NUM_THREADS")) cv::setNumThreads(std::atoi(threads));
        return MVGLContext::make();
    }();
    if (MVGLContext::currentContext() != context) MVGLContext::setCurrentContext(context);
}

// Smooth colour fields with noise on top, opaque RGBA.
inline cv::Mat photoSizedImage() {
    cv::Mat small(kHeight / 50, kWidth / 50, CV_8UC3), rgb, noise(kHeight, kWidth, CV_8UC3), rgba;
    cv::randu(small, 0, 256);
    cv::resize(small, rgb, {kWidth, kHeight}, 0, 0, cv::INTER_CUBIC);
    cv::randn(noise, 0, 6);
    cv::add(rgb, noise, rgb);
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    return rgba;
}

// Returns once the GPU has finished everything issued so far: a one-pixel copy of the texture is
// read on the CPU, which waits for the copy, and the copy for all earlier work.
class GPUWait {
public:
    explicit GPUWait(const std::shared_ptr<MVTexture>& texture)
        : pixel_(MVMMTexture::make({1, 1}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm))),
          copy_(std::make_shared<MVPassthroughProcessor>(texture, pixel_)) {}
    void operator()() {
        copy_->process();
        pixel_->mappedImageForReading([](const cv::Mat& image, bool) { benchmark::DoNotOptimize(image.data); });
    }

private:
    std::shared_ptr<MVTexture> pixel_;
    std::shared_ptr<MVPassthroughProcessor> copy_;
};

// Runs the GPU job and the OpenCV job alternately in every iteration (so that both see the same
// load on a shared machine); the iteration time is the GPU's, and the counters give both times and
// their ratio.
template <class GPUJob, class OpenCVJob>
void compareWithOpenCV(benchmark::State& state, GPUJob gpu, OpenCVJob opencv) {
    using Clock = std::chrono::steady_clock;
    gpu();
    opencv();
    double gpuSeconds = 0, opencvSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        gpu();
        auto middle = Clock::now();
        opencv();
        auto end = Clock::now();
        double gpuTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(gpuTime);
        gpuSeconds += gpuTime;
        opencvSeconds += std::chrono::duration<double>(end - middle).count();
    }
    auto iterations = static_cast<double>(state.iterations());
    state.counters["gpu_ms"] = 1000 * gpuSeconds / iterations;
    state.counters["opencv_ms"] = 1000 * opencvSeconds / iterations;
    state.counters["gpu/opencv"] = gpuSeconds / opencvSeconds;
}

// Runs a job and its reference alternately in every iteration; the iteration time is the job's,
// and the counters give both times ("ms", "<reference>_ms") and their ratio.
template <class Job, class Reference>
void jobBesideReference(benchmark::State& state, Job job, Reference reference, const std::string& referenceName) {
    using Clock = std::chrono::steady_clock;
    // The CPU time of the whole process, the renderer's threads included: on a loaded machine the
    // wall times swing with the other work, while the CPU each side spends hardly does.
    const auto processCPUSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
    };
    double jobSeconds = 0, referenceSeconds = 0, jobCPUSeconds = 0, referenceCPUSeconds = 0;
    for (auto _ : state) {
        const double cpuStart = processCPUSeconds();
        auto start = Clock::now();
        job();
        auto middle = Clock::now();
        const double cpuMiddle = processCPUSeconds();
        reference();
        auto end = Clock::now();
        const double cpuEnd = processCPUSeconds();
        const double jobTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(jobTime);
        jobSeconds += jobTime;
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
        jobCPUSeconds += cpuMiddle - cpuStart;
        referenceCPUSeconds += cpuEnd - cpuMiddle;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * jobSeconds / iterations;
    state.counters[referenceName + "_ms"] = 1000 * referenceSeconds / iterations;
    state.counters["ratio"] = jobSeconds / referenceSeconds;
    if (referenceCPUSeconds > 0) state.counters["cpu_ratio"] = jobCPUSeconds / referenceCPUSeconds;
}

// A copy pass of a texture into another of its size: the reference of the processor benchmarks.
struct CopyPass {
    explicit CopyPass(const std::shared_ptr<MVTexture>& input)
        : output(MVMMTexture::makeWithPropertiesOf(*input)), copy(input, output), wait(output) {
        (*this)();
    }
    void operator()() {
        copy.process();
        wait();
    }
    std::shared_ptr<MVTexture> output;
    MVPassthroughProcessor copy;
    GPUWait wait;
};

// A screen framebuffer of a size that a screen-processing pass draws the visible rectangle into,
// waiting for the GPU.
class ScreenPass {
public:
    ScreenPass(cv::Size size, cv::Rect2d visibleRect)
        : size_(size),
          visibleRect_(visibleRect),
          screen_(MVMMTexture::make(cv::Size2d(size), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm))),
          fbo_(MVFbo::fboWithTexture(screen_)),
          wait_(screen_) {}
    void operator()(MVScreenProcessing& processor) {
        fbo_->bindAndDrawOnScreen([&] { processor.processToFramebufferWithSize(cv::Size2d(size_), visibleRect_); });
        wait_();
    }

private:
    cv::Size size_;
    cv::Rect2d visibleRect_;
    std::shared_ptr<MVTexture> screen_;
    std::shared_ptr<MVFbo> fbo_;
    GPUWait wait_;
};

}  // namespace procbench
