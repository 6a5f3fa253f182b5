// IZ lossless coding of a 4000 × 3000 RGBA photo, encode and decode, beside PNG of the same
// pixels (OpenCV's PNG codec and the PNG compressor) in the same run. The IZ figures are for all
// cores (one shard per processor) and for one shard, the fair comparison with single-threaded PNG.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "MVEngine/storage/MVIZCompressor.h"
#include "MVEngine/storage/MVImagePNGCompressor.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_storage_iz {

// Builds the picture on the first call and hands out the same one from then on, so the encoders
// and decoders here all work on identical pixels. A 40 × 30 patch of noise is enlarged a
// hundredfold per side into smooth fields, and fine grain is added on top. The grain matters for a
// lossless coder: without it the fields would compress far better than a photo does.
const cv::Mat& photo() {
    static const cv::Mat rgba = [] {
        cv::Mat noise(3000, 4000, CV_8UC3), bgr;
        cv::randu(noise, 0, 256);
        cv::resize(noise(cv::Rect(0, 0, 40, 30)), bgr, noise.size(), 0, 0, cv::INTER_CUBIC);
        cv::Mat grain(bgr.size(), CV_8UC3);
        cv::randn(grain, 0, 4);
        // OpenCV's addition saturates: a channel at 254 with a grain of 5 stays at 255 instead of
        // wrapping round to 3 as a speckle.
        bgr += grain;
        cv::Mat out;
        cv::cvtColor(bgr, out, cv::COLOR_BGR2RGBA);
        return out;
    }();
    return rgba;
}

std::string archive() {
    return (std::filesystem::temp_directory_path() / "bench-storage.iz").string();
}

// Throughput counts uncompressed pixels, 12,000,000 × 4 = 48,000,000 bytes per iteration, so
// codecs with different output sizes stay comparable. The ratio is coded size over raw size:
// 12,000,000 coded bytes give 0.25, and smaller is better.
void report(benchmark::State& state, std::uint64_t bytes) {
    state.SetBytesProcessed(state.iterations() * photo().total() * 4);
    state.counters["ratio"] = static_cast<double>(bytes) / (photo().total() * 4.0);
}

// An archive may be spread over several shard files, so its size is the sum of them all. The
// archive must already be written, as file_size throws for a file that does not exist.
std::uint64_t archiveSize(const MVIZCompressor& compressor) {
    std::uint64_t total = 0;
    const auto paths = compressor.shardsPathsOfCompressedImageFromPath(archive());
    for (const auto& path : paths.value()) total += std::filesystem::file_size(path);
    return total;
}

void BM_IZEncode(benchmark::State& state) {
    // Argument 0 stands for one shard per hardware thread; any other value is the shard count
    // itself.
    MVIZCompressor compressor(state.range(0) ? state.range(0) : std::thread::hardware_concurrency());
    for (auto _ : state)
        if (!compressor.compressImage(photo(), archive())) state.SkipWithError("encode failed");
    report(state, archiveSize(compressor));
}
// Wall time is used because work done on other threads would not show in the main thread's CPU
// time. It also adds "/real_time" to the benchmark's name, which the report below relies on.
BENCHMARK(BM_IZEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IZDecode(benchmark::State& state) {
    MVIZCompressor compressor(state.range(0) ? state.range(0) : std::thread::hardware_concurrency());
    (void)compressor.compressImage(photo(), archive());
    // The destination is allocated once, before the loop, so the timing covers decoding into
    // existing memory.
    cv::Mat out(photo().size(), CV_8UC4);
    for (auto _ : state)
        if (!compressor.decompressFromPath(archive(), out)) state.SkipWithError("decode failed");
    report(state, archiveSize(compressor));
}
BENCHMARK(BM_IZDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PNGEncode_OpenCV(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) cv::imencode(".png", photo(), bytes);
    report(state, bytes.size());
}
BENCHMARK(BM_PNGEncode_OpenCV)->Unit(benchmark::kMillisecond);

void BM_PNGEncode_Compressor(benchmark::State& state) {
    auto image = pf::Image::withMat(photo()).value();
    std::size_t size = 0;
    for (auto _ : state) size = MVImagePNGCompressor().compressImage(image, pf::Value())->size();
    report(state, size);
}
BENCHMARK(BM_PNGEncode_Compressor)->Unit(benchmark::kMillisecond);

void BM_PNGDecode_OpenCV(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    cv::imencode(".png", photo(), bytes);
    // IMREAD_UNCHANGED keeps the alpha channel, so this decodes to four channels like the IZ
    // benchmark; IMREAD_COLOR would drop to three.
    for (auto _ : state) benchmark::DoNotOptimize(cv::imdecode(bytes, cv::IMREAD_UNCHANGED).data);
    report(state, bytes.size());
}
BENCHMARK(BM_PNGDecode_OpenCV)->Unit(benchmark::kMillisecond);

void reportStorageIz(benchsupport::RatioReporter& r) {
    auto& t = r.timesByRun;
    auto ratio = [&](const std::string& what, const std::string& of) {
        // A pair is printed only if both benchmarks ran, so a filtered run leaves out the lines it
        // has no figures for.
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-48s %9.3f ms = %6.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to OpenCV's PNG coding of the same photo in the same run:\n");
    // These strings must match the registered names exactly, argument and suffix included, or the
    // line silently disappears.
    ratio("BM_IZEncode/0/real_time", "BM_PNGEncode_OpenCV");
    ratio("BM_IZEncode/1/real_time", "BM_PNGEncode_OpenCV");
    ratio("BM_PNGEncode_Compressor", "BM_PNGEncode_OpenCV");
    ratio("BM_IZDecode/0/real_time", "BM_PNGDecode_OpenCV");
    ratio("BM_IZDecode/1/real_time", "BM_PNGDecode_OpenCV");
}

const bool storageIzHooks = benchsupport::addFileHooks({.report = reportStorageIz});

}  // namespace bench_storage_iz
}  // namespace
