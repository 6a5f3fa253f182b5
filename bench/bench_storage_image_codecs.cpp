// Loading a 4000 × 3000 JPEG and saving it as JPEG at quality 95, each beside OpenCV's
// imread / imwrite of the same file in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/storage/MVImageJPEGCompressor.h"
#include "MVEngine/storage/MVImageLoader.h"

namespace {

// A camera-sized picture with photo-like content: smooth fields, edges and sensor noise.
struct Photo {
    cv::Mat bgr, rgba;
    std::string path;

    Photo() {
        cv::Mat noise(3000, 4000, CV_8UC3);
        cv::randu(noise, 0, 256);
        cv::resize(noise(cv::Rect(0, 0, 40, 30)), bgr, noise.size(), 0, 0, cv::INTER_CUBIC);
        cv::Mat grain(bgr.size(), CV_8UC3);
        cv::randn(grain, 0, 4);
        bgr += grain;
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
        path = (std::filesystem::temp_directory_path() / "bench-storage-photo.jpg").string();
        cv::imwrite(path, bgr, {cv::IMWRITE_JPEG_QUALITY, 95});
    }
};

const Photo& photo() {
    static const Photo p;
    return p;
}

void BM_LoadJPEG_OpenCV(benchmark::State& state) {
    const auto& p = photo();
    for (auto _ : state) benchmark::DoNotOptimize(cv::imread(p.path, cv::IMREAD_COLOR).data);
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_LoadJPEG_OpenCV)->Unit(benchmark::kMillisecond);

// Decoding with its orientation read, to RGBA, then drawn upright (the Up orientation shares the
// pixels, as an upright photo does).
void BM_LoadJPEG_Loader(benchmark::State& state) {
    const auto& p = photo();
    for (auto _ : state) {
        auto image = MVImageLoader::loadImageWithContentsOfFile(p.path);
        if (!image) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.value()->uprightMat().data);
    }
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_LoadJPEG_Loader)->Unit(benchmark::kMillisecond);

void BM_SaveJPEG95_OpenCV(benchmark::State& state) {
    const auto& p = photo();
    const std::string out = p.path + ".opencv.jpg";
    for (auto _ : state) cv::imwrite(out, p.bgr, {cv::IMWRITE_JPEG_QUALITY, 95});
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_SaveJPEG95_OpenCV)->Unit(benchmark::kMillisecond);

void BM_SaveJPEG95_Compressor(benchmark::State& state) {
    const auto& p = photo();
    const std::string out = p.path + ".compressor.jpg";
    auto image = pf::Image::withMat(p.rgba).value();
    MVImageJPEGCompressor compressor(0.95);
    for (auto _ : state) {
        auto bytes = compressor.compressImage(image, pf::Value());
        if (!bytes) state.SkipWithError("compress failed");
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    }
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_SaveJPEG95_Compressor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
