// The Heal feature on a 4000 × 3000 photo, each job beside a reference timed in the same run:
// - one drag frame (the target moves by a pixel; the output is brought up to date and the 1920 ×
//   1080 visible rectangle drawn into a screen framebuffer) beside a copy pass of that rectangle,
//   once restoring only the previous patch's square ("restore") and once copying the whole photo
//   first, as before that upkeep ("fullcopy");
// - choosing the best source among 25 candidates beside reading the same rim pixels once;
// - the full render beside a copy pass of the whole photo.
#include <vector>

#include "MVEngine/drawers/MVCircularMeshModel.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "app/features/retouch/QVCircularPatchPotentialSourcesGenerator.h"
#include "app/features/retouch/QVCircularPatchProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_heal {

using namespace procbench;

const cv::Size kHealScreen(1920, 1080);
const cv::Rect2d kHealVisibleRect(1000, 900, 1920, 1080);

struct HealFixture {
    cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(image);
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> copyOutput = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> mask = MVTexture::textureWithImage(cv::Mat(1, 1, CV_8U, cv::Scalar(255)));
    std::shared_ptr<QVCircularPatchProcessor> heal = std::make_shared<QVCircularPatchProcessor>(input, mask, output);
    MVPassthroughProcessor copy{input, copyOutput};
    std::shared_ptr<MVTexture> screen = MVMMTexture::make(cv::Size2d(kHealScreen), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    std::shared_ptr<MVFbo> fbo = MVFbo::fboWithTexture(screen);
    GPUWait screenWait{screen};
    GPUWait outputWait{output};
    double step = 1;

    HealFixture() {
        heal->setCircularPatchMode(QVCircularPatchMode(QVCircularPatchModePatch));
        heal->setRadius(120);
        heal->setTargetCenter({2000, 1500});
        heal->setSourceCenter({1600, 1400});
        heal->process();
        screenWait();
    }
    template <class R>
    void drawOnScreen(R& runner) {
        fbo->bindAndDrawOnScreen([&] { runner.processToFramebufferWithSize(cv::Size2d(kHealScreen), kHealVisibleRect); });
        screenWait();
    }
    void dragStep() {
        step = -step;
        const pf::Point t = heal->targetCenter();
        heal->setTargetCenter({t.x + step, t.y});
    }
};

void BM_HealDragFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    HealFixture f;
    const bool restore = state.range(0) == 1;
    state.SetLabel(restore ? "restore" : "fullcopy");
    jobBesideReference(
        state,
        [&] {
            f.dragStep();
            if (!restore) f.heal->invalidateOutput();
            f.drawOnScreen(*f.heal);
        },
        [&] { f.drawOnScreen(f.copy); }, "copy");
}
BENCHMARK(BM_HealDragFrameBesideCopy)->ArgName("restore")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_HealBestSourceBesideOneRimRead(benchmark::State& state) {
    makeContextCurrent();
    HealFixture f;
    QVCircularPatchPotentialSourcesGenerator generator({4000, 3000}, 25);
    const auto candidates = generator.sourceCenterCandidatesForTargetCenter(f.heal->targetCenter(), f.heal->radius());
    auto& engine = *f.heal->processor();
    const auto& rim = engine.model()->boundaryVertices();
    jobBesideReference(
        state, [&] { f.heal->setBestSourceCenterForCenters(candidates); },
        [&] {
            // The same pixels: the target's rim and each candidate's, read in one request.
            std::vector<cv::Point2d> points;
            points.reserve(rim.size() * (candidates.size() + 1));
            const double r = f.heal->radius();
            for (const pf::Point& c : candidates)
                for (const MVVector2& v : rim) points.emplace_back(c.x + r * v.x, c.y + r * v.y);
            const pf::Point t = f.heal->targetCenter();
            for (const MVVector2& v : rim) points.emplace_back(t.x + r * v.x, t.y + r * v.y);
            auto values = f.input->pixelValues(points);
            benchmark::DoNotOptimize(values.data());
        },
        "rimread");
}
BENCHMARK(BM_HealBestSourceBesideOneRimRead)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_HealFullRenderBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    HealFixture f;
    GPUWait copyWait{f.copyOutput};
    jobBesideReference(
        state,
        [&] {
            f.heal->invalidateOutput();
            f.heal->process();
            f.outputWait();
        },
        [&] {
            f.copy.process();
            copyWait();
        },
        "copy");
}
BENCHMARK(BM_HealFullRenderBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_heal
}  // namespace
