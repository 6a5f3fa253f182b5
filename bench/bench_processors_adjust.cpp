// The adjust processor on a 4000 × 3000 photo, beside the nearest OpenCV CPU job: cv::LUT of the
// same tone table followed by the same colour matrix through cv::transform (OpenCV has no local
// equalisation or split toning in that job, so the GPU does more). Two paths: the whole image,
// and a slider drag, where every frame changes a tone parameter (one table rebuild) and draws the
// 1920 × 1080 visible rectangle into the screen's framebuffer.
#include <glm/glm.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_adjust {

using namespace procbench;

const cv::Rect kVisible(1040, 960, 1920, 1080);

void setEdits(MVAdjustProcessor& processor) {
    processor.setBrightness(0.2);
    processor.setContrast(0.3);
    processor.setExposure(0.1);
    processor.setSaturation(0.4);
    processor.setTemperature(-0.2);
    processor.setHue(0.05);
}

// The CPU side of the same job: the processor's own tone table and colour matrix.
struct OpenCVAdjust {
    cv::Mat table;
    cv::Matx44f matrix;

    explicit OpenCVAdjust(MVAdjustProcessor& processor) {
        processor.preprocess();
        table = processor.auxiliaryTextures().at("toneLUT")->image();
        const glm::mat4 m = GLKMatrix4Value(processor.objectForKeyedSubscript("tonalTransform"));
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                matrix(row, column) = m[column][row] * (column == 3 && row < 3 ? 255 : 1);
    }
    void operator()(const cv::Mat& image, cv::Mat& toned, cv::Mat& result) const {
        cv::LUT(image, table, toned);
        cv::transform(toned, result, matrix);
    }
};

void BM_AdjustWholePhotoBesideLUTAndTransform(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), toned, result;
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto processor = std::make_shared<MVAdjustProcessor>(input, output);
    setEdits(*processor);
    OpenCVAdjust opencv(*processor);
    GPUWait wait(output);
    compareWithOpenCV(
        state,
        [&] {
            processor->process();
            wait();
        },
        [&] { opencv(image, toned, result); });
}
BENCHMARK(BM_AdjustWholePhotoBesideLUTAndTransform)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AdjustSliderDragOf1080pBesideLUTAndTransform(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), toned, result;
    const cv::Mat visible = image(kVisible);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto screen = MVMMTexture::make({1920, 1080}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFbo::fboWithTexture(screen);
    auto processor = std::make_shared<MVAdjustProcessor>(input, output);
    setEdits(*processor);
    OpenCVAdjust opencv(*processor);
    GPUWait wait(screen);
    int frame = 0;
    compareWithOpenCV(
        state,
        [&] {
            processor->setBrightness(0.2 + 0.001 * (++frame % 100));
            fbo->bindAndDrawOnScreen([&] {
                processor->processToFramebufferWithSize({1920, 1080}, cv::Rect2d(kVisible));
            });
            wait();
        },
        [&] { opencv(visible, toned, result); });
}
BENCHMARK(BM_AdjustSliderDragOf1080pBesideLUTAndTransform)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same drag beside the cheapest draw of the rectangle into the screen, a copy pass (in the
// "opencv" counters). Argument 0 draws with the full program, 1 with the one specialised to the
// parameters (local stages off, tone table read at the input's levels).
void BM_AdjustSliderDragOf1080pBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage();
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto screen = MVMMTexture::make({1920, 1080}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFbo::fboWithTexture(screen);
    auto processor = std::make_shared<MVAdjustProcessor>(input, output);
    auto copy = std::make_shared<MVPassthroughProcessor>(input, output);
    setEdits(*processor);
    processor->setSpecializesProgram(state.range(0) != 0);
    GPUWait wait(screen);
    int frame = 0;
    auto draw = [&](MVOneShotBaseImageProcessor& drawn) {
        fbo->bindAndDrawOnScreen([&] { drawn.processToFramebufferWithSize({1920, 1080}, cv::Rect2d(kVisible)); });
        wait();
    };
    compareWithOpenCV(
        state,
        [&] {
            processor->setBrightness(0.2 + 0.001 * (++frame % 100));
            draw(*processor);
        },
        [&] { draw(*copy); });
}
BENCHMARK(BM_AdjustSliderDragOf1080pBesideCopyPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_processors_adjust
}  // namespace
