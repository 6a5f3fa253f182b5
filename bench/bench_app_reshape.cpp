// The Reshape feature's processor and undo behaviour on a 4000 × 3000 photo with a full freeze
// mask, each job beside a reference timed in the same run:
// - one touch sample (a refine push of the mesh, then the 1920 × 1080 visible rectangle drawn into
//   a screen framebuffer) beside a copy pass of that rectangle (30 frames per second is the aim);
// - the render when a gesture ends (the whole photo through the mesh) beside a copy pass of it;
// - replaying a 300-sample gesture from its step (the mesh reset, then every sample from the
//   step's arrays) beside performing it live (each sample applied and recorded);
// - taking a snapshot (a copy of the mesh displacement texture) beside a copy pass of the same
//   texture into one made beforehand.
// Every job waits for the GPU before its time is taken.
#include <cmath>
#include <memory>

#include "MVEngine/gpu/MVTexture.h"
#include "app/features/retouch/QVReshapePlaybackStep.h"
#include "app/features/retouch/QVReshapeProcessor.h"
#include "app/features/retouch/QVReshapeUndoBehavior.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_reshape {

using namespace procbench;

const cv::Size kReshapeScreen(1920, 1080);
const cv::Rect2d kReshapeVisibleRect(1000, 900, 1920, 1080);
constexpr int kReshapeGestureSamples = 300;

// The undo behaviour's owner, as the screen is.
class ReshapeBenchOwner : public QVReshapeUndoBehaviorDelegate {
public:
    explicit ReshapeBenchOwner(std::shared_ptr<QVReshapeProcessor> p) : processor(std::move(p)) {}
    std::shared_ptr<QVReshapeProcessor> reshapeProcessor() override { return processor; }
    std::shared_ptr<QVReshapeProcessor> processor;
};

struct ReshapeFixture {
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(photoSizedImage());
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> mask = [] {
        auto m = MVTexture::byteRedTextureWithSize(cv::Size2d(kWidth / 2, kHeight / 2));
        m->clearWithColor(MVVector4{1, 1, 1, 1});
        return m;
    }();
    std::shared_ptr<QVReshapeProcessor> reshape = std::make_shared<QVReshapeProcessor>(input, mask, output);
    std::shared_ptr<ReshapeBenchOwner> owner = std::make_shared<ReshapeBenchOwner>(reshape);
    std::shared_ptr<QVReshapeUndoBehavior> history = std::make_shared<QVReshapeUndoBehavior>();
    GPUWait outputWait{output};
    GPUWait meshWait{reshape->meshDisplacementTexture()};
    int sample = 0;

    ReshapeFixture() {
        // A finger of about 0.63 inch at 326 pixels per inch, at zoom 1.
        reshape->setBaseDiameter(205);
        history->setDelegate(owner);
        reshape->process();
        outputWait();
    }
    // Touches along an arc across the visible rectangle, each moving the finger a few pixels.
    pf::Point center(int i) const {
        const double t = (i % 200) / 200.0;
        return {1200 + 1500 * t, 1440 + 300 * std::sin(6.28 * t)};
    }
    static pf::Point direction() { return {7.5, 2.0}; }
    void liveSample() {
        const pf::Point c = center(sample++);
        reshape->refineWithCenter(c, direction());
        history->refineWithCenter(c, direction());
    }
};

void BM_ReshapeTouchSampleBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    ReshapeFixture f;
    ScreenPass screen(kReshapeScreen, kReshapeVisibleRect);
    MVPassthroughProcessor copy(f.input, MVMMTexture::makeWithPropertiesOf(*f.input));
    jobBesideReference(
        state,
        [&] {
            f.reshape->refineWithCenter(f.center(f.sample++), ReshapeFixture::direction());
            screen(*f.reshape);
        },
        [&] { screen(copy); }, "copy");
}
BENCHMARK(BM_ReshapeTouchSampleBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReshapeGestureEndRenderBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    ReshapeFixture f;
    for (int i = 0; i < 100; ++i) f.reshape->refineWithCenter(f.center(i), ReshapeFixture::direction());
    CopyPass copy{f.input};
    jobBesideReference(
        state,
        [&] {
            f.reshape->process();
            f.outputWait();
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_ReshapeGestureEndRenderBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReshapeReplayBesideLiveGesture(benchmark::State& state) {
    makeContextCurrent();
    ReshapeFixture f;
    // The step the live gesture records, kept before its transaction closes.
    std::shared_ptr<QVReshapePlaybackStep> step;
    auto live = [&] {
        f.history->beginTransactionWithReshapeMode(QVReshapeMode(QVReshapeModeRefine));
        f.sample = 0;
        for (int i = 0; i < kReshapeGestureSamples; ++i) f.liveSample();
        step = QVReshapePlaybackStep::initWithMode(QVReshapeMode(QVReshapeModeRefine),
                                                   f.history->transactionMetadata(),
                                                   f.history->transactionCenters(),
                                                   f.history->transactionArguments());
        f.history->endTransactionWithLocalizedTitle(std::string("Refine"));
        f.meshWait();
    };
    f.reshape->resetMeshTexture();
    live();
    if (step->miniStepCount() != static_cast<std::size_t>(kReshapeGestureSamples)) {
        state.SkipWithError("the live gesture recorded the wrong number of samples");
        return;
    }
    jobBesideReference(
        state,
        [&] {
            f.history->restoreSnapshot(nullptr);
            f.history->playReshapeStep(*step);
            f.meshWait();
        },
        [&] {
            f.reshape->resetMeshTexture();
            live();
        },
        "live");
}
BENCHMARK(BM_ReshapeReplayBesideLiveGesture)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReshapeSnapshotBesideTextureCopy(benchmark::State& state) {
    makeContextCurrent();
    ReshapeFixture f;
    for (int i = 0; i < 100; ++i) f.reshape->refineWithCenter(f.center(i), ReshapeFixture::direction());
    CopyPass copy{f.reshape->meshDisplacementTexture()};
    jobBesideReference(
        state,
        [&] {
            auto snapshot = f.history->takeSnapshot();
            f.meshWait();
            benchmark::DoNotOptimize(snapshot.get());
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_ReshapeSnapshotBesideTextureCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_reshape
}  // namespace
