// Loading a 4000 × 3000 JPEG (into a platform image, and on into a texture) and saving it (from
// pixels, and from a texture) as JPEG at quality 95, and loading the same picture stored as PNG,
// each beside OpenCV's imread / imwrite of the same file in the same run; and loading the same
// JPEG with a Display P3 profile embedded, converted to sRGB, beside the plain file's loading.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/storage/MVImageJPEGCompressor.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "bench/RatioReporter.h"
#include "tests/support/ColourTestSupport.h"

namespace {
namespace bench_storage_image_codecs {

// A camera-sized picture with photo-like content: smooth fields, edges and sensor noise.
struct Photo {
    cv::Mat bgr, rgba;
    std::string path, pngPath, displayP3Path;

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
        pngPath = (std::filesystem::temp_directory_path() / "bench-storage-photo.png").string();
        cv::imwrite(pngPath, bgr);
        displayP3Path = (std::filesystem::temp_directory_path() / "bench-storage-photo-p3.jpg").string();
        writeWithProfile(path, displayP3Path, qvtest::displayP3Profile());
    }

    // The JPEG at `from` with the profile in an APP2 marker right after its start: the same
    // compressed pixels, tagged.
    static void writeWithProfile(const std::string& from, const std::string& to, const std::vector<std::uint8_t>& profile) {
        std::ifstream in(from, std::ios::binary);
        const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string marker = "\xFF\xE2";
        const std::size_t length = 2 + 14 + profile.size();
        marker += static_cast<char>(length >> 8);
        marker += static_cast<char>(length & 0xFF);
        marker += std::string("ICC_PROFILE\0", 12);
        marker += '\x01';
        marker += '\x01';
        marker.append(reinterpret_cast<const char*>(profile.data()), profile.size());
        std::ofstream(to, std::ios::binary) << jpeg.substr(0, 2) << marker << jpeg.substr(2);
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

// The same, the file tagged Display P3: decoded and converted to sRGB (the transform is kept from
// the first iteration on, as it is from a camera's second photo on).
void BM_LoadJPEGDisplayP3_Loader(benchmark::State& state) {
    const auto& p = photo();
    for (auto _ : state) {
        auto image = MVImageLoader::loadImageWithContentsOfFile(p.displayP3Path);
        if (!image) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.value()->uprightMat().data);
    }
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_LoadJPEGDisplayP3_Loader)->Unit(benchmark::kMillisecond);

void BM_LoadPNG_OpenCV(benchmark::State& state) {
    const auto& p = photo();
    for (auto _ : state) benchmark::DoNotOptimize(cv::imread(p.pngPath, cv::IMREAD_COLOR).data);
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_LoadPNG_OpenCV)->Unit(benchmark::kMillisecond);

// An RGB PNG as a camera-roll source holds it, decoded to RGBA with its orientation read.
void BM_LoadPNG_Loader(benchmark::State& state) {
    const auto& p = photo();
    for (auto _ : state) {
        auto image = MVImageLoader::loadImageWithContentsOfFile(p.pngPath);
        if (!image) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.value()->uprightMat().data);
    }
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_LoadPNG_Loader)->Unit(benchmark::kMillisecond);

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

const std::shared_ptr<MVGLContext>& glContext() {
    static const auto context = [] {
        auto made = MVGLContext::make();
        MVGLContext::setCurrentContext(made);
        return made;
    }();
    return context;
}

// The texture path of opening a photo: decode, draw upright and premultiplied into the mapped
// texture memory.
void BM_LoadJPEGIntoTexture(benchmark::State& state) {
    const auto& p = photo();
    glContext();
    for (auto _ : state) {
        auto image = MVImageLoader::loadImageWithContentsOfFile(p.path);
        auto texture = MVImage::textureWithImage(image.value());
        benchmark::DoNotOptimize(texture.get());
    }
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_LoadJPEGIntoTexture)->Unit(benchmark::kMillisecond);

// The export path: the texture's pixels read, made a platform image and compressed at 0.95.
void BM_SaveTextureAsJPEG95(benchmark::State& state) {
    const auto& p = photo();
    glContext();
    auto texture = MVTexture::textureWithSize(cv::Size2d(4000, 3000), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    texture->load(p.rgba);
    MVImageJPEGCompressor compressor(0.95);
    const std::string out = p.path + ".texture.jpg";
    for (auto _ : state) {
        texture->mappedImageForReading([&](const cv::Mat& mapped, bool) {
            auto bytes =
                compressor.compressImage(MVImage::imageWithMat(mapped, false)->UIImageWithScale(1, false), pf::Value());
            std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        });
    }
    state.SetItemsProcessed(state.iterations() * 12'000'000);
}
BENCHMARK(BM_SaveTextureAsJPEG95)->Unit(benchmark::kMillisecond);

void reportStorageImageCodecs(benchsupport::RatioReporter& r) {
    auto& t = r.timesByRun;
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-48s %9.3f ms = %6.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to OpenCV coding the same photo in the same run:\n");
    ratio("BM_LoadJPEG_Loader", "BM_LoadJPEG_OpenCV");
    ratio("BM_LoadJPEGDisplayP3_Loader", "BM_LoadJPEG_OpenCV");
    ratio("BM_LoadJPEGIntoTexture", "BM_LoadJPEG_OpenCV");
    ratio("BM_LoadPNG_Loader", "BM_LoadPNG_OpenCV");
    ratio("BM_SaveJPEG95_Compressor", "BM_SaveJPEG95_OpenCV");
    ratio("BM_SaveTextureAsJPEG95", "BM_SaveJPEG95_OpenCV");
    r.heading("\nRatio of a Display P3 photo's loading (converted to sRGB) to the plain one's in the same run:\n");
    ratio("BM_LoadJPEGDisplayP3_Loader", "BM_LoadJPEG_Loader");
}

const bool storageImageCodecsHooks = benchsupport::addFileHooks({.report = reportStorageImageCodecs});

}  // namespace bench_storage_image_codecs
}  // namespace
