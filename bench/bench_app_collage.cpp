// The collage processor over 15 photos in a 3 × 5 grid:
// - a working-resolution pass at 2048 (the grid updated: masks kept, every cell composed again,
//   the frame drawn), beside a copy pass of the same size;
// - one frame of a photo dragged to swap cells (the dragged cell drawn again, the frame, the
//   dragged photo on top), beside the same copy pass;
// - the full-resolution render at 4096, every photo decoded from its JPEG file again one after the
//   other (and the working pass that follows it), beside decoding the same 15 files with imread
//   alone;
// - the same render as the collage screen's accept runs it: the photos are file assets decoded on
//   the asset operation queue and handed back through the main run loop; a heartbeat re-posted on
//   the main queue every millisecond gives the longest time the main thread stood still, beside
//   decoding one of the photos with imread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/features/compose/QVCollageGridModel.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/runtime/Model.h"

namespace {
namespace bench_app_collage {

using namespace procbench;

constexpr int kCells = 15;

// A request the benchmark completes itself, in order, on its own thread.
class PendingRequest : public QVImageRequestOperation {
protected:
    void startAssetOperation() override {}
};

struct Pending {
    std::filesystem::path file;
    QVImageRequestSuccessBlock success;
};
std::deque<Pending>& pendingRequests() {
    static std::deque<Pending> pending;
    return pending;
}

// A photo file whose requests wait in the queue above until the benchmark decodes them.
class BenchFileAsset : public pf::Model, public QVAsset {
    PF_CLASS(BenchFileAsset, pf::Model)
public:
    PF_PROPERTY(std::string, path, Path)
    std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(pf::Size, QVImageRequestSuccessBlock,
                                                                    QVImageRequestFailureBlock) const override {
        return nullptr;
    }
    std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(double, std::uint64_t,
                                                                       QVImageRequestSuccessBlock success,
                                                                       QVImageRequestFailureBlock) const override {
        pendingRequests().push_back({path(), std::move(success)});
        return std::make_shared<PendingRequest>();
    }
    pf::Value assetIdentifier() const override { return pf::Value(path()); }
};

cv::Mat decodeRGBA(const std::filesystem::path& file) {
    cv::Mat bgr = cv::imread(file.string()), rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// Decodes every waiting request in turn; each completion may queue the next.
void completePendingRequests() {
    while (!pendingRequests().empty()) {
        Pending next = std::move(pendingRequests().front());
        pendingRequests().pop_front();
        next.success(pf::Image::withMat(decodeRGBA(next.file)).value(), nullptr);
    }
}

// Three 12 MP JPEGs in the temporary folder, written once; cell i shows file i mod 3.
std::filesystem::path photoFile(int index) {
    static const std::vector<std::filesystem::path> files = [] {
        std::vector<std::filesystem::path> written;
        cv::Mat bgr;
        cv::cvtColor(photoSizedImage(), bgr, cv::COLOR_RGBA2BGR);
        for (int k = 0; k < 3; ++k) {
            auto file = std::filesystem::temp_directory_path() / ("quarvel-bench-collage-" + std::to_string(k) + ".jpg");
            cv::Mat variant;
            cv::flip(bgr, variant, k - 1);
            cv::imwrite(file.string(), variant);
            written.push_back(file);
        }
        return written;
    }();
    return files[std::size_t(index % 3)];
}

std::shared_ptr<QVCollageGridModel> fifteenCellGrid() {
    std::string json = R"({"internalQuads": [)";
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column) {
            auto corner = [](double x, double y) { return "\"(" + std::to_string(x) + ", " + std::to_string(y) + ")\""; };
            const double x0 = column / 5.0, x1 = (column + 1) / 5.0, y0 = row / 3.0, y1 = (row + 1) / 3.0;
            json += std::string(row || column ? "," : "") + "{\"v0\": " + corner(x0, y0) + ", \"v1\": " + corner(x1, y0) +
                    ", \"v2\": " + corner(x1, y1) + ", \"v3\": " + corner(x0, y1) + "}";
        }
    json += "]}";
    pf::registerClasses<QVQuad, QVCollageGridModel>();
    return pf::JsonModelAdapter::modelFromJson<QVCollageGridModel>(*pf::Json::parse(json)).value();
}

// A 2048 collage of 15 cells, each with a photo (at most 1024 on its long side) and its asset.
std::shared_ptr<QVCollageProcessor> fifteenPhotoCollage() {
    makeContextCurrent();
    auto input = MVMMTexture::makeWithImage(cv::Mat(64, 64, CV_8UC4, cv::Scalar::all(255)));
    auto processor = std::make_shared<QVCollageProcessor>(input, 2048);
    processor->setGrid(fifteenCellGrid());
    for (int i = 0; i < kCells; ++i) {
        cv::Mat rgba = decodeRGBA(photoFile(i)), working;
        const double scale = 1024.0 / std::max(rgba.cols, rgba.rows);
        cv::resize(rgba, working, {}, scale, scale, cv::INTER_AREA);
        auto asset = std::make_shared<BenchFileAsset>();
        asset->setPath(photoFile(i).string());
        processor->setSelectedImageModel(processor->cells()[std::size_t(i)]);
        processor->replaceSelectedImageTexture(MVTexture::textureWithImage(working), asset);
    }
    processor->process();
    return processor;
}

void BM_CollageWorkingPassBesideCopy(benchmark::State& state) {
    auto processor = fifteenPhotoCollage();
    CopyPass copy(processor->outputTexture());
    std::uint64_t rotations = 0;
    jobBesideReference(
        state,
        [&] {
            // Two quarter turns give the same cells at new quads: every cell is composed again.
            rotations += 2;
            processor->setGridRotations(rotations);
            processor->process();
            GPUWait finished(processor->outputTexture());
            finished();
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_CollageWorkingPassBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CollageDragFrameBesideCopy(benchmark::State& state) {
    auto processor = fifteenPhotoCollage();
    auto cell = processor->cells()[7];
    const pf::Point center = processor->centerOfModel(*cell);
    processor->beginSwitchingPositionOfImage(cell, center);
    processor->process();
    GPUWait wait(processor->outputTexture());
    CopyPass copy(processor->outputTexture());
    double step = 0;
    jobBesideReference(
        state,
        [&] {
            step += 1;
            processor->setSelectedImageTranslationFromCenter({std::fmod(step * 7, 300), std::fmod(step * 3, 200)});
            processor->process();
            wait();
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_CollageDragFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CollageFullResolutionBesideImread(benchmark::State& state) {
    auto processor = fifteenPhotoCollage();
    jobBesideReference(
        state,
        [&] {
            std::shared_ptr<MVTexture> result;
            processor->processFullResWithCollageMaxDimension(4096, [&](std::shared_ptr<MVTexture> t) { result = t; });
            // The render goes on over turns of the run loop; each photo is decoded when requested.
            pf::RunLoop::main()->runUntil(
                [&] {
                    completePendingRequests();
                    return result != nullptr;
                },
                600);
            if (!result) return state.SkipWithError("the full-resolution render gave no result");
            GPUWait finished(result);
            finished();
            processor->process();
        },
        [&] {
            for (int i = 0; i < kCells; ++i) benchmark::DoNotOptimize(cv::imread(photoFile(i).string()).data);
        },
        "imread");
}
BENCHMARK(BM_CollageFullResolutionBesideImread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CollageAcceptLongestMainStallBesideImread(benchmark::State& state) {
    auto processor = fifteenPhotoCollage();
    // The cells' photos as the app has them: file assets whose requests decode off the main thread.
    for (int i = 0; i < kCells; ++i) {
        auto cell = processor->cells()[std::size_t(i)];
        cell->replaceImageTexture(cell->imageTexture(),
                                  QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(photoFile(i).string())));
    }
    bool failed = false;
    double longestStallMs = 0;
    using Clock = std::chrono::steady_clock;
    jobBesideReference(
        state,
        [&] {
            std::shared_ptr<MVTexture> result;
            auto last = Clock::now();
            double longest = 0;
            bool done = false;
            std::function<void()> beat = [&] {
                const auto now = Clock::now();
                longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
                if (!done) pf::DispatchQueue::main()->after(0.001, beat);
            };
            pf::DispatchQueue::main()->after(0.001, beat);
            processor->processFullResWithCollageMaxDimension(4096, [&](std::shared_ptr<MVTexture> t) {
                result = std::move(t);
                done = true;
            });
            failed = failed || !pf::RunLoop::main()->runUntil([&] { return done; }, 600) || !result;
            // The stall up to the result; the last beat, still queued, runs before `beat` goes.
            const double upToResult = std::max(
                longest, std::chrono::duration<double, std::milli>(Clock::now() - last).count());
            pf::RunLoop::main()->runUntil([] { return false; }, 0.005);
            longestStallMs = std::max(longestStallMs, upToResult);
            if (result) {
                GPUWait finished(result);
                finished();
            }
        },
        [&] { benchmark::DoNotOptimize(cv::imread(photoFile(0).string()).data); }, "imread_one");
    if (failed) state.SkipWithError("the full-resolution render gave no result");
    state.counters["longest_main_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_CollageAcceptLongestMainStallBesideImread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace bench_app_collage
}  // namespace
