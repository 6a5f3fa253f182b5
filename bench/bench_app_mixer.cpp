// The mixer over a 4000 × 3000 back, each beside a reference timed in the same run:
//   - a 1920 × 1080 screen pass with the front blended (Multiply), and with the front cloned
//     seamlessly at the moving working size (64 × 64), beside a copy pass drawn to the same screen;
//   - one 1080p drag frame: the front's quad moved by a few pixels in the objects handler (as a
//     finger's step hands it over, the quad mixer re-targeted), then the screen pass, beside the
//     same copy pass;
//   - the seamless clone at rest (256 × 256) into the output, beside cv::seamlessClone of the
//     same region;
//   - loading a 12 MP front from a JPEG file (request, decoding, texture, mask and engine
//     processors), beside cv::imread of the file and one upload of its pixels to a texture.
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#ifdef QV_HAVE_OPENCV_PHOTO
#include <opencv2/photo.hpp>
#endif

#include "MVEngine/view/MVView.h"
#include "MVKit/MVRotatedRect.h"
#include "app/features/compose/QVMixerProcessor.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/foundation/RunLoop.h"

namespace {
namespace bench_app_mixer {

using namespace procbench;

const cv::Size kMixerScreen(1920, 1080);

struct WholeContent : MVViewContentDimensionProvider {
    double contentScaleFactor() const override { return 2; }
    cv::Size2d contentSize() const override { return {kWidth, kHeight}; }
    cv::Rect2d visibleContentRect() const override { return {0, 0, kWidth, kHeight}; }
};

// A 12 MP JPEG in the temporary folder, written once.
const std::filesystem::path& frontFile() {
    static const std::filesystem::path path = [] {
        auto file = std::filesystem::temp_directory_path() / "quarvel-bench-mixer-front.jpg";
        cv::Mat bgr;
        cv::cvtColor(photoSizedImage(), bgr, cv::COLOR_RGBA2BGR);
        cv::imwrite(file.string(), bgr);
        return file;
    }();
    return path;
}

struct MixerFixture {
    std::shared_ptr<WholeContent> content = std::make_shared<WholeContent>();
    std::shared_ptr<QVObjectInsertionRegionProvider> provider = QVObjectInsertionRegionProvider::make(content);
    std::shared_ptr<MVTexture> back = MVMMTexture::makeWithImage(photoSizedImage());
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*back);
    std::shared_ptr<QVMixerProcessor> mixer =
        std::make_shared<QVMixerProcessor>(back, nullptr, nullptr, output, provider);
    GPUWait wait{output};
    CopyPass copy{back};
    bool loaded = false;

    MixerFixture() {
        loadFront();
        mixer->process();
        wait();
    }

    // Loads the 12 MP front and waits for it on the main run loop.
    bool loadFront() {
        bool done = false;
        loaded = false;
        auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(frontFile().string()));
        mixer->setFrontAsset(asset, nullptr, [&](bool success, const std::optional<pf::Error>&) {
            loaded = success;
            done = true;
        });
        pf::RunLoop::main()->runUntil([&] { return done; }, 120);
        return loaded;
    }
};

void BM_MixerBlendScreenPassBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    MixerFixture f;
    if (!f.loaded) {
        state.SkipWithError("the front did not load");
        return;
    }
    f.mixer->setBlendMode(QVMixerBlendMode(QVMixerBlendModeMultiply));
    ScreenPass draw(kMixerScreen, cv::Rect2d(0, 0, kWidth, kHeight));
    jobBesideReference(
        state, [&] { draw(*f.mixer); }, [&] { draw(f.copy.copy); }, "copy");
}
BENCHMARK(BM_MixerBlendScreenPassBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MixerSeamlessMovingScreenPassBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    MixerFixture f;
    if (!f.loaded) {
        state.SkipWithError("the front did not load");
        return;
    }
    f.mixer->setBlendMode(QVMixerBlendMode(QVMixerBlendModeSeamless));
    f.mixer->setFrontMoves(true);
    ScreenPass draw(kMixerScreen, cv::Rect2d(0, 0, kWidth, kHeight));
    jobBesideReference(
        state, [&] { draw(*f.mixer); }, [&] { draw(f.copy.copy); }, "copy");
}
BENCHMARK(BM_MixerSeamlessMovingScreenPassBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MixerDragFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    MixerFixture f;
    if (!f.loaded || !f.mixer->quad()) {
        state.SkipWithError("the front did not load");
        return;
    }
    f.mixer->setBlendMode(QVMixerBlendMode(QVMixerBlendModeNormal));
    f.mixer->setFrontMoves(true);
    ScreenPass draw(kMixerScreen, cv::Rect2d(0, 0, kWidth, kHeight));
    int step = 0;
    jobBesideReference(
        state,
        [&] {
            // Back and forth, so that the front stays on the back however long the run.
            const double dx = (step++ % 16 < 8) ? 6 : -6;
            auto current = f.mixer->quad();
            f.mixer->objectsHandler()->replaceObject(current, current->copyWithTranslation({dx, dx / 2}));
            f.mixer->updateFrontTargetRect();
            draw(*f.mixer);
        },
        [&] { draw(f.copy.copy); }, "copy");
    f.mixer->setFrontMoves(false);
}
BENCHMARK(BM_MixerDragFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

#ifdef QV_HAVE_OPENCV_PHOTO
void BM_MixerSeamlessAtRestBesideSeamlessClone(benchmark::State& state) {
    makeContextCurrent();
    MixerFixture f;
    if (!f.loaded) {
        state.SkipWithError("the front did not load");
        return;
    }
    f.mixer->setBlendMode(QVMixerBlendMode(QVMixerBlendModeSeamless));
    f.mixer->setFrontMoves(false);
    // OpenCV clones the front, resized to the clone's rectangle, into the same place of the back.
    const auto target = f.mixer->rotatedRectFromRenderQuad();
    const cv::Size region(int(target->rect().size.width), int(target->rect().size.height));
    cv::Mat backBGR, frontBGR, front;
    cv::cvtColor(photoSizedImage(), backBGR, cv::COLOR_RGBA2BGR);
    cv::resize(cv::imread(frontFile().string()), front, region, 0, 0, cv::INTER_AREA);
    // seamlessClone needs the mask one pixel inside the back.
    cv::Mat mask(region, CV_8UC1, cv::Scalar(255));
    const cv::Point centre(int(target->center().x), int(target->center().y));
    jobBesideReference(
        state,
        [&] {
            f.mixer->process();
            f.wait();
        },
        [&] {
            cv::Mat result;
            cv::seamlessClone(front, backBGR, mask, centre, result, cv::NORMAL_CLONE);
            benchmark::DoNotOptimize(result.data);
        },
        "seamlessClone");
}
BENCHMARK(BM_MixerSeamlessAtRestBesideSeamlessClone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
#endif

void BM_MixerFrontLoadBesideImreadAndUpload(benchmark::State& state) {
    makeContextCurrent();
    MixerFixture f;
    bool ok = true;
    jobBesideReference(
        state,
        [&] {
            ok = f.loadFront() && ok;
            f.mixer->process();
            f.wait();
        },
        [&] {
            cv::Mat bgr = cv::imread(frontFile().string()), rgba;
            cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
            auto texture = MVMMTexture::makeWithImage(rgba);
            GPUWait uploaded(texture);
            uploaded();
        },
        "imread_upload");
    if (!ok) state.SkipWithError("a front did not load");
}
BENCHMARK(BM_MixerFrontLoadBesideImreadAndUpload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace bench_app_mixer
}  // namespace
