// Geometry and retouching on a 4000 × 3000 RGBA8 photo, each beside a reference of the same job
// in the same run:
// - perspective (tilts and a turn, fitted) waited for, beside cv::warpPerspective of the same
//   homography on the CPU;
// - the seamless patch of a 400 × 300 region at working sizes 64 and 256 while it moves (each
//   iteration moves the target rect by a pixel, so the membrane is solved anew), waited for,
//   beside cv::seamlessClone of the same region;
// - recompose by 10 % of the width (400 columns) waited for, beside a CPU copy of the same bytes
//   (cv::Mat::copyTo), and the one-time line ordering of both dimensions for a new mask.
#include <cstdio>
#include <opencv2/imgproc.hpp>
#ifdef QV_HAVE_OPENCV_PHOTO
#include <opencv2/photo.hpp>
#endif

#include "MVEngine/processors/retouch/MVPatchProcessor.h"
#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"
#include "MVEngine/processors/retouch/MVRecomposeProcessor.h"
#include "bench/ProcessorBenchSupport.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_processors_geometry {

using namespace procbench;

// Made on the first call and kept for the whole run, so the setups, the references and the patch
// textures share the same pixels.
const cv::Mat& photo() {
    static const cv::Mat image = photoSizedImage();
    return image;
}

// The processor and the homography belong together: the matrix is derived from this processor's
// trapezoid, so a change to its tilts or angle needs a new matrix too.
struct PerspectiveSetup {
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<MVPerspectiveProcessor> processor;
    cv::Mat homography;
};

// The first call creates textures, so a GL context must be current before it; later calls return
// the same setup.
PerspectiveSetup& perspective() {
    static PerspectiveSetup setup = [] {
        PerspectiveSetup s;
        s.input = MVMMTexture::makeWithImage(photo());
        s.output = MVMMTexture::make({double(kWidth), double(kHeight)}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        s.processor = std::make_shared<MVPerspectiveProcessor>(s.input, s.output);
        s.processor->setHorizontal(0.15);
        s.processor->setVertical(-0.1);
        s.processor->setRotationAngle(0.1);
        // getPerspectiveTransform pairs points by index, so this order (top left, top right,
        // bottom left, bottom right) has to match that of trapezoid().corners.
        const std::vector<cv::Point2f> from = {
            {0, 0}, {float(kWidth), 0}, {0, float(kHeight)}, {float(kWidth), float(kHeight)}};
        std::vector<cv::Point2f> to;
        // The corners are fractions of the output size: (0.1, 0.2) becomes pixel (400, 600).
        for (const MVVector2& c : s.processor->trapezoid().corners) to.emplace_back(c.x * kWidth, c.y * kHeight);
        // Maps input pixels to output pixels, the direction warpPerspective expects without
        // WARP_INVERSE_MAP.
        s.homography = cv::getPerspectiveTransform(from, to);
        return s;
    }();
    return setup;
}

void BM_Perspective(benchmark::State& state) {
    makeContextCurrent();
    auto& s = perspective();
    GPUWait wait(s.output);
    // One untimed pass, waited for, keeps first-use work out of the loop.
    s.processor->process();
    wait();
    for (auto _ : state) {
        s.processor->process();
        // GL work is queued, so without the wait the loop could time little more than its
        // submission.
        wait();
    }
}
BENCHMARK(BM_Perspective)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceOpenCVWarpPerspective(benchmark::State& state) {
    // The timed work is on the CPU, but perspective() creates textures if this benchmark is the
    // first to call it.
    makeContextCurrent();
    auto& s = perspective();
    cv::Mat output;
    for (auto _ : state) {
        cv::warpPerspective(photo(), output, s.homography, photo().size(), cv::INTER_LINEAR);
        benchmark::DoNotOptimize(output.data);
    }
}
BENCHMARK(BM_ReferenceOpenCVWarpPerspective)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both regions have the same size, so the patch is moved without scaling and the OpenCV clone can
// use the same mask.
const cv::Rect kSourceRegion(800, 600, 400, 300), kTargetRegion(2400, 1600, 400, 300);

// The ellipse is centred in the region and leaves 30 pixels of zero on each side (200 - 170 and
// 150 - 120), so the centre of its bounding box is also the centre of the region.
cv::Mat patchMask() {
    cv::Mat mask(kSourceRegion.size(), CV_8U, cv::Scalar(0));
    cv::ellipse(mask, {200, 150}, {170, 120}, 0, 0, 360, cv::Scalar(255), cv::FILLED);
    return mask;
}

void BM_SeamlessPatch(benchmark::State& state) {
    makeContextCurrent();
    const double side = double(state.range(0));
    cv::Mat maskRGBA;
    cv::cvtColor(patchMask(), maskRGBA, cv::COLOR_GRAY2RGBA);
    auto source = MVMMTexture::makeWithImage(photo());
    auto target = MVMMTexture::makeWithImage(photo());
    auto output = MVMMTexture::makeWithImage(photo());
    GPUWait wait(output);
    MVPatchProcessor patch({{side, side}}, MVMMTexture::makeWithImage(maskRGBA), source, target, output);
    patch.setSourceRect(MVRotatedRect::rect(
        pf::Rect::make(kSourceRegion.x, kSourceRegion.y, kSourceRegion.width, kSourceRegion.height)));
    int step = 0;
    // Alternates the target's x between 2400 and 2401: each call differs from the one before, yet
    // the rectangle never drifts across the photo however many iterations run.
    auto move = [&] {
        patch.setTargetRect(MVRotatedRect::rect(pf::Rect::make(kTargetRegion.x + (step++ % 2), kTargetRegion.y,
                                                               kTargetRegion.width, kTargetRegion.height)));
    };
    move();
    patch.process();
    wait();
    for (auto _ : state) {
        move();
        patch.process();
        wait();
    }
}
BENCHMARK(BM_SeamlessPatch)->ArgName("working")->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QV_HAVE_OPENCV_PHOTO
void BM_ReferenceOpenCVSeamlessClone(benchmark::State& state) {
    cv::Mat bgr, result;
    // seamlessClone takes three-channel images, so the conversion is done once, outside the
    // timing.
    cv::cvtColor(photo(), bgr, cv::COLOR_RGBA2BGR);
    const cv::Mat source = bgr(kSourceRegion).clone(), mask = patchMask();
    // The point, here (2600, 1750), is where seamlessClone puts the centre of the mask's bounding
    // box; as the ellipse is centred, the clone lands on kTargetRegion.
    const cv::Point center(kTargetRegion.x + kTargetRegion.width / 2, kTargetRegion.y + kTargetRegion.height / 2);
    for (auto _ : state) {
        // The blend goes to result and leaves bgr as it was, so every iteration starts from the
        // same pixels.
        cv::seamlessClone(source, bgr, mask, center, result, cv::NORMAL_CLONE);
        benchmark::DoNotOptimize(result.data);
    }
}
BENCHMARK(BM_ReferenceOpenCVSeamlessClone)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

struct RecomposeSetup {
    std::shared_ptr<MVTexture> input, mask, output;
    std::shared_ptr<MVRecomposeProcessor> processor;
};

// Like perspective(), needs a current GL context on its first call and is then shared, here by the
// recompose pass and the line ordering.
RecomposeSetup& recompose() {
    static RecomposeSetup setup = [] {
        RecomposeSetup s;
        cv::Mat mask(kHeight, kWidth, CV_8U, cv::Scalar(255));
        // The disc covers columns 1100 to 2500 and rows 700 to 2100, so lines through it differ
        // from those outside it in both dimensions.
        cv::circle(mask, {1800, 1400}, 700, cv::Scalar(0), cv::FILLED);
        s.input = MVMMTexture::makeWithImage(photo());
        s.mask = MVMMTexture::makeWithImage(mask);
        s.output = MVMMTexture::make({double(kWidth), double(kHeight)}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        s.processor = std::make_shared<MVRecomposeProcessor>(s.input, s.mask, s.output);
        s.processor->setColsToDecimate(kWidth / 10);
        return s;
    }();
    return setup;
}

void BM_RecomposeTenPercentOfTheWidth(benchmark::State& state) {
    makeContextCurrent();
    auto& s = recompose();
    GPUWait wait(s.output);
    // Work done only on the first pass for this mask stays out of the loop; the line ordering has
    // its own benchmark below.
    s.processor->process();
    wait();
    for (auto _ : state) {
        s.processor->process();
        wait();
    }
}
BENCHMARK(BM_RecomposeTenPercentOfTheWidth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecomposeLineOrdersForANewMask(benchmark::State& state) {
    makeContextCurrent();
    auto& s = recompose();
    for (auto _ : state) {
        auto rows = s.processor->calculateDecimationOrderForDimension(1);
        auto cols = s.processor->calculateDecimationOrderForDimension(0);
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(cols.data());
    }
}
BENCHMARK(BM_RecomposeLineOrdersForANewMask)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceCopyOfThePhoto(benchmark::State& state) {
    // Allocated beforehand with the photo's size and type, so copyTo reuses the memory and the
    // loop times only the copying of 48 million bytes.
    cv::Mat copy(photo().size(), photo().type());
    for (auto _ : state) {
        photo().copyTo(copy);
        benchmark::DoNotOptimize(copy.data);
    }
}
BENCHMARK(BM_ReferenceCopyOfThePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints time divided by reference time, so 5 ms against 20 ms gives 0.25 and values below 1 mean
// faster than the reference. A pair is left out when either run is absent, as with a benchmark
// filter or a build without OpenCV's photo module.
void reportProcessorsGeometry(benchsupport::RatioReporter& r) {
    auto& t = r.timesByRun;
    auto ratio = [&](const std::string& what, const std::string& of) {
        // The count checks come first because indexing a standard map with a missing name would
        // insert it; the last test prevents a division by zero.
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-52s %9.3f ms = %7.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to a reference doing the same job in the same run:\n");
    ratio("BM_Perspective/real_time", "BM_ReferenceOpenCVWarpPerspective/real_time");
    // Names must match the registered ones exactly, including the "working" argument name and the
    // suffix UseRealTime adds; after a rename on one side only, the line silently disappears.
    ratio("BM_SeamlessPatch/working:64/real_time", "BM_ReferenceOpenCVSeamlessClone/real_time");
    ratio("BM_SeamlessPatch/working:256/real_time", "BM_ReferenceOpenCVSeamlessClone/real_time");
    ratio("BM_RecomposeTenPercentOfTheWidth/real_time", "BM_ReferenceCopyOfThePhoto/real_time");
    ratio("BM_RecomposeLineOrdersForANewMask/real_time", "BM_ReferenceCopyOfThePhoto/real_time");
}

// Initialising this constant is what registers the report, at program start-up.
const bool processorsGeometryHooks = benchsupport::addFileHooks({.report = reportProcessorsGeometry});

}  // namespace bench_processors_geometry
}  // namespace
