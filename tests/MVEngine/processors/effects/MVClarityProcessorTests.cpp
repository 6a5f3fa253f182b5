#include "MVEngine/processors/effects/MVClarityProcessor.h"

#include <cmath>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVClarityProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVClarityProcessorTest);

struct Parameters {
    double sharpen = 0, fineContrast = 0, mediumContrast = 0, flatten = 0, blackPointShift = 0, gain = 0,
           saturation = 0;
};

void apply(MVClarityProcessor& clarity, const Parameters& p) {
    clarity.setSharpen(p.sharpen);
    clarity.setFineContrast(p.fineContrast);
    clarity.setMediumContrast(p.mediumContrast);
    clarity.setFlatten(p.flatten);
    clarity.setBlackPointShift(p.blackPointShift);
    clarity.setGain(p.gain);
    clarity.setSaturation(p.saturation);
}

cv::Mat processed(MVClarityProcessor& clarity) {
    clarity.process();
    return clarity.outputTexture()->image();
}

cv::Mat auxiliaryImage(const MVClarityProcessor& clarity, const std::string& name) {
    return clarity.auxiliaryTextures().at(name)->image();
}

// Laplacian energy: how much fine detail an image holds.
double detailEnergy(const cv::Mat& rgba) {
    cv::Mat gray, laplacian;
    cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
    cv::Laplacian(gray, laplacian, CV_32F);
    cv::Scalar mean, deviation;
    cv::meanStdDev(laplacian, mean, deviation);
    return deviation[0];
}

// The spread of the large-scale tones.
double largeScaleSpread(const cv::Mat& rgba) {
    cv::Mat gray, blurred;
    cv::cvtColor(rgba, gray, cv::COLOR_RGBA2GRAY);
    cv::GaussianBlur(gray, blurred, cv::Size(), 12);
    cv::Scalar mean, deviation;
    cv::meanStdDev(blurred, mean, deviation);
    return deviation[0];
}

TEST_P(MVClarityProcessorTest, StartsAtItsDefaultsWithTheirUniformsWritten) {
    MVClarityProcessor clarity(rgbaTexture({32, 32}), rgbaTexture({32, 32}));
    EXPECT_EQ(clarity.inputModel(), clarity.defaultInputModel());
    EXPECT_TRUE(clarity.classIsPassthroughForDefaultInputModel());
    EXPECT_FALSE(clarity.inputTextureGenerationID());
    EXPECT_TRUE(clarity.auxiliaryTextures().empty());
    const struct {
        const char* name;
        double value;
    } uniforms[] = {{"sharpen", 1},      {"fineContrast", 1}, {"mediumContrast", 1}, {"flattenA", 1},
                    {"flattenBlend", 0}, {"gain", 0},         {"saturation", 1},     {"blackPoint", 0}};
    for (const auto& u : uniforms) EXPECT_EQ(clarity.objectForKeyedSubscript(u.name).doubleValue(), u.value) << u.name;
}

TEST_P(MVClarityProcessorTest, DerivesItsUniformsFromTheParameters) {
    MVClarityProcessor clarity(rgbaTexture({16, 16}), rgbaTexture({16, 16}));
    const struct {
        std::function<void()> set;
        const char* uniform;
        double value;
    } cases[] = {
        {[&] { clarity.setSharpen(-1); }, "sharpen", 0},
        {[&] { clarity.setSharpen(0); }, "sharpen", 1},
        {[&] { clarity.setSharpen(1); }, "sharpen", 3},
        {[&] { clarity.setSharpen(-0.1); }, "sharpen", 0.9},
        {[&] { clarity.setFineContrast(1); }, "fineContrast", 2.5},
        {[&] { clarity.setFineContrast(-0.5); }, "fineContrast", 0.5},
        {[&] { clarity.setMediumContrast(1); }, "mediumContrast", 2.5},
        {[&] { clarity.setMediumContrast(-1); }, "mediumContrast", 0},
        {[&] { clarity.setSaturation(-1); }, "saturation", 0},
        {[&] { clarity.setSaturation(1); }, "saturation", 2},
        {[&] { clarity.setBlackPointShift(-1); }, "blackPoint", -0.8},
        {[&] { clarity.setBlackPointShift(0.5); }, "blackPoint", 0.4},
        {[&] { clarity.setGain(0.3); }, "gain", 0.3},
        {[&] { clarity.setFlatten(0.05); }, "flattenBlend", 0.5},
        {[&] { clarity.setFlatten(0.05); }, "flattenA", 0.955},
        {[&] { clarity.setFlatten(0.025); }, "flattenBlend", 0.15625},
        {[&] { clarity.setFlatten(0.1); }, "flattenBlend", 1},
        {[&] { clarity.setFlatten(0.6); }, "flattenBlend", 1},
        {[&] { clarity.setFlatten(1); }, "flattenA", 0.1},
    };
    for (const auto& c : cases) {
        c.set();
        EXPECT_NEAR(clarity.objectForKeyedSubscript(c.uniform).doubleValue(), c.value, 1e-6) << c.uniform;
    }
    EXPECT_EQ(MVClarityProcessor::remap(0.5, 4), 3);
    EXPECT_EQ(MVClarityProcessor::remap(-0.25, 4), 0.75);
    EXPECT_EQ(MVClarityProcessor::smoothstepWithEdge0(0, 0.1, -1), 0);
    EXPECT_EQ(MVClarityProcessor::smoothstepWithEdge0(2, 4, 3), 0.5);
    EXPECT_EQ(MVClarityProcessor::smoothstepWithEdge0(2, 4, 5), 1);
}

TEST_P(MVClarityProcessorTest, RefusesValuesOutOfRangeAndKeepsTheOldOnes) {
    MVClarityProcessor clarity(rgbaTexture({16, 16}), rgbaTexture({16, 16}));
    apply(clarity, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    const pf::Dictionary before = clarity.inputModel();
    const struct {
        const char* condition;
        std::function<void()> set;
    } cases[] = {
        {"gain >= self.minGain", [&] { clarity.setGain(-0.1); }},
        {"gain <= self.maxGain", [&] { clarity.setGain(1.1); }},
        {"flatten >= self.minFlatten", [&] { clarity.setFlatten(-0.1); }},
        {"flatten <= self.maxFlatten", [&] { clarity.setFlatten(1.5); }},
        {"sharpen >= self.minSharpen", [&] { clarity.setSharpen(-1.01); }},
        {"sharpen <= self.maxSharpen", [&] { clarity.setSharpen(1.01); }},
        {"saturation >= self.minSaturation", [&] { clarity.setSaturation(NAN); }},
        {"fineContrast <= self.maxFineContrast", [&] { clarity.setFineContrast(2); }},
        {"mediumContrast >= self.minMediumContrast", [&] { clarity.setMediumContrast(-2); }},
        {"blackPointShift <= self.maxBlackPointShift", [&] { clarity.setBlackPointShift(1.2); }},
        {"saturation >= self.minSaturation", [&] { clarity.setSaturation(-1.2); }},
    };
    for (const auto& c : cases) EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.condition);
    EXPECT_EQ(clarity.inputModel(), before);
    EXPECT_EQ(clarity.objectForKeyedSubscript("gain").doubleValue(), 0.5);
    EXPECT_NEAR(clarity.objectForKeyedSubscript("flattenA").doubleValue(), 0.55, 1e-6);
    EXPECT_EQ(clarity.objectForKeyedSubscript("sharpen").doubleValue(), 2);
}

TEST_P(MVClarityProcessorTest, SizesTheDerivedImagesFromTheInputAndOutput) {
    const struct {
        cv::Size2d output, smooth;
    } smooth[] = {
        {{1001, 751}, {64, 48}}, {{4000, 1000}, {64, 16}}, {{500, 500}, {64, 64}},
        {{10, 10}, {64, 64}},    {{751, 1001}, {48, 64}},  {{3000, 4000}, {48, 64}},
        {{200, 3}, {64, 1}},     {{4000, 10}, {64, 1}},    {{10, 10000}, {1, 64}},
    };
    for (const auto& s : smooth) EXPECT_EQ(MVClarityProcessor::smoothSizeForOutputSize(s.output), s.smooth) << s.output;
    EXPECT_EQ(MVClarityProcessor::downsampledSizeForInputSize({1001, 751}), cv::Size2d(501, 376));
    EXPECT_EQ(MVClarityProcessor::downsampledSizeForInputSize({1, 1}), cv::Size2d(1, 1));

    // As made, including the shapes where the smooth image outgrows the others or would have no
    // rows; all three passes still leave the input unchanged at the defaults.
    const struct {
        cv::Size size;
        cv::Size2d downsampled, smooth;
    } made[] = {{{1001, 751}, {501, 376}, {64, 48}}, {{10, 10}, {5, 5}, {64, 64}}, {{1000, 4}, {500, 2}, {64, 1}}};
    for (const auto& m : made) {
        const cv::Mat image = photoLikeImage(m.size);
        MVClarityProcessor clarity(MVMMTexture::makeWithImage(image), rgbaTexture(m.size));
        const cv::Mat output = processed(clarity);
        const auto& textures = clarity.auxiliaryTextures();
        EXPECT_EQ(textures.at("downsampledTexture")->size(), m.downsampled) << m.size;
        EXPECT_EQ(textures.at("bilateralTexture")->size(), m.downsampled) << m.size;
        EXPECT_EQ(textures.at("smoothTexture")->size(), m.smooth) << m.size;
        for (const char* name : {"downsampledTexture", "bilateralTexture", "smoothTexture"})
            EXPECT_EQ(textures.at(name)->pixelFormat().value(), MVGLPixelFormatRGBA8Unorm) << name;
        EXPECT_LE(difference(output, image).max, 1) << m.size;
    }
}

// Each derived image against an independent reference: OpenCV's bicubic resize (the same Keys
// kernel), the bilateral filter run on its own with the documented settings, and OpenCV's linear
// resize and 25 × 25 Gaussian.
TEST_P(MVClarityProcessorTest, DerivedImagesMatchTheirReferences) {
    const cv::Size size(161, 120);
    const cv::Mat image = photoLikeImage(size);
    MVClarityProcessor clarity(MVMMTexture::makeWithImage(image), rgbaTexture(size));
    clarity.process();

    const cv::Mat downsampled = auxiliaryImage(clarity, "downsampledTexture");
    cv::Mat cubic;
    cv::resize(image, cubic, downsampled.size(), 0, 0, cv::INTER_CUBIC);
    Difference d = difference(downsampled, cubic);
    EXPECT_LE(d.mean, 0.5) << d;
    EXPECT_LE(d.max, 3) << d;

    auto bilateralWith = [&](float sigma, std::size_t iterations) {
        auto input = MVTexture::textureWithImage(downsampled);
        auto output = rgbaTexture(downsampled.size());
        MVBilateralFilterProcessor filter(input, {output});
        filter.setRangeSigma(sigma);
        filter.setIterationsPerOutput({iterations});
        filter.process();
        return output->image();
    };
    const cv::Mat bilateral = auxiliaryImage(clarity, "bilateralTexture");
    EXPECT_TRUE(sameImages(bilateral, bilateralWith(0.05f, 10)));
    // Other settings give other images, so the comparison pins them.
    EXPECT_GT(difference(bilateral, bilateralWith(0.2f, 10)).mean, 0.2);
    EXPECT_GT(difference(bilateral, bilateralWith(0.05f, 3)).mean, 0.2);

    const cv::Mat smooth = auxiliaryImage(clarity, "smoothTexture");
    cv::Mat stretched, blurred;
    cv::resize(bilateral, stretched, smooth.size(), 0, 0, cv::INTER_LINEAR);
    cv::GaussianBlur(stretched, blurred, cv::Size(25, 25), 5, 0, cv::BORDER_REFLECT_101);
    d = difference(smooth, blurred);
    EXPECT_LE(d.max, 2) << d;
}

TEST_P(MVClarityProcessorTest, DecomposesOncePerInputContents) {
    const cv::Size size(96, 64);
    auto input = MVMMTexture::makeWithImage(photoLikeImage(size));
    MVClarityProcessor clarity(input, rgbaTexture(size));
    clarity.process();
    EXPECT_EQ(clarity.inputTextureGenerationID(), input->generationID());
    const auto first = clarity.auxiliaryTextures();

    // Parameters and further passes reuse the decomposition.
    clarity.setSharpen(0.7);
    clarity.setFlatten(0.3);
    clarity.process();
    clarity.processInRect({0, 0, 10, 10});
    EXPECT_EQ(clarity.auxiliaryTextures(), first);

    // New contents make new images, from which the pass works.
    const cv::Mat other = photoLikeImage(size, 99);
    input->load(other);
    apply(clarity, {});
    const cv::Mat output = processed(clarity);
    EXPECT_EQ(clarity.inputTextureGenerationID(), input->generationID());
    for (const char* name : {"downsampledTexture", "bilateralTexture", "smoothTexture"})
        EXPECT_NE(clarity.auxiliaryTextures().at(name), first.at(name)) << name;
    EXPECT_LE(difference(output, other).max, 1);
}

TEST_P(MVClarityProcessorTest, LeavesTheInputUnchangedAtTheDefaults) {
    for (cv::Size size : {cv::Size(160, 120), cv::Size(161, 97), cv::Size(37, 211), cv::Size(3, 2)}) {
        const cv::Mat image = photoLikeImage(size);
        MVClarityProcessor clarity(MVMMTexture::makeWithImage(image), rgbaTexture(size));
        const Difference d = difference(processed(clarity), image);
        EXPECT_LE(d.max, 1) << size << " " << d;
    }
}

// With the other parameters at their defaults the output follows from the input alone: the black
// point's linear stretch, and OpenCV's grey (the same luma weights) for no saturation.
TEST_P(MVClarityProcessorTest, BlackPointAndSaturationFollowTheirFormulas) {
    const cv::Size size(120, 90);
    const cv::Mat image = photoLikeImage(size);
    MVClarityProcessor clarity(MVMMTexture::makeWithImage(image), rgbaTexture(size));
    for (double shift : {1.0, -1.0, 0.25}) {
        clarity.setBlackPointShift(shift);
        const double blackPoint = 0.8 * shift;
        cv::Mat expected;
        image.convertTo(expected, CV_32F, 1 / (255 * (1 - blackPoint)), -blackPoint / (1 - blackPoint));
        expected = cv::min(cv::max(expected, 0), 1) * 255;
        expected.forEach<cv::Vec4f>([](cv::Vec4f& pixel, const int*) { pixel[3] = 255; });
        const Difference d = difference(processed(clarity), expected);
        EXPECT_LE(d.max, 1) << shift << " " << d;
    }
    clarity.setBlackPointShift(0);
    clarity.setSaturation(-1);
    cv::Mat output = processed(clarity), grey, channels[4];
    cv::cvtColor(image, grey, cv::COLOR_RGBA2GRAY);
    cv::split(output, channels);
    for (int c = 0; c < 3; ++c) EXPECT_LE(difference(channels[c], grey).max, 1) << c;
}

// The whole pass against the documented recombination computed on the CPU from the derived images
// (sampled bilinearly at the output's pixel centres, as the GPU does).
TEST_P(MVClarityProcessorTest, RecombinesTheBandsAsDocumented) {
    const cv::Size size(120, 80);
    const cv::Mat image = photoLikeImage(size);
    MVClarityProcessor clarity(MVMMTexture::makeWithImage(image), rgbaTexture(size));
    clarity.process();
    const cv::Mat source = toFloat(image) / 255;
    const cv::Mat down = toFloat(auxiliaryImage(clarity, "downsampledTexture")) / 255;
    const cv::Mat bilateral = toFloat(auxiliaryImage(clarity, "bilateralTexture")) / 255;
    const cv::Mat smooth = toFloat(auxiliaryImage(clarity, "smoothTexture")) / 255;

    const Parameters cases[] = {
        {1, 0.5, -0.5, 0, 0, 0, 0}, {0, 0, 0, 0.05, 0, 0.4, 0}, {0, 0, 1, 1, 0, 1, 0},
        {0, 0, 0, 0, 0.5, 0, 0.7},  {0, -1, 0, 0, -1, 0, -0.6}, {-1, 1, 1, 0.3, 0.2, 0.2, 0.3},
    };
    for (const Parameters& p : cases) {
        apply(clarity, p);
        const double sharpen = MVClarityProcessor::remap(p.sharpen, 2);
        const double fine = MVClarityProcessor::remap(p.fineContrast, 1.5);
        const double medium = MVClarityProcessor::remap(p.mediumContrast, 1.5);
        const double flattenA = 1 - 0.9 * p.flatten;
        const double flattenBlend = MVClarityProcessor::smoothstepWithEdge0(0, 0.1, p.flatten);
        const double blackPoint = 0.8 * p.blackPointShift;
        const double saturation = MVClarityProcessor::remap(p.saturation, 1);
        const cv::Vec3d luma(0.299, 0.587, 0.114);

        cv::Mat expected(size, CV_32FC4);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const double u = (x + 0.5) / size.width, v = (y + 0.5) / size.height;
                auto at = [&](const cv::Mat& m) { return bilinearSample(m, u * m.cols - 0.5, v * m.rows - 0.5); };
                const cv::Vec4f s = source.at<cv::Vec4f>(y, x), d = at(down), b = at(bilateral), m = at(smooth);
                cv::Vec3d base, color;
                for (int c = 0; c < 3; ++c) {
                    base[c] = m[c] + (0.5 + (m[c] - 0.5) * flattenA - m[c]) * flattenBlend;
                    color[c] = base[c] + (b[c] - m[c]) * medium + (d[c] - b[c]) * fine + (s[c] - d[c]) * sharpen;
                }
                // What the bands change rolls off into the room left towards white or black;
                // the gain then lifts by a curve of slope m at black that keeps white.
                auto rollOff = [](double t) { return 0.9 * t / std::sqrt(0.81 + t * t); };
                const double slope = 1 + p.gain * (1 - base.dot(luma));
                for (int c = 0; c < 3; ++c) {
                    const double change = color[c] - s[c];
                    color[c] = change >= 0 ? s[c] + (1 - s[c]) * rollOff(change / std::max(1.0 - s[c], 1e-4))
                                           : s[c] - s[c] * rollOff(-change / std::max(double(s[c]), 1e-4));
                    color[c] = std::clamp(color[c], 0.0, 1.0);
                    color[c] = slope * color[c] / (1 + (slope - 1) * color[c]);
                }
                for (int c = 0; c < 3; ++c) color[c] = (color[c] - blackPoint) / (1 - blackPoint);
                const double grey = color.dot(luma);
                cv::Vec4f& out = expected.at<cv::Vec4f>(y, x);
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<float>(255 * std::clamp(grey + (color[c] - grey) * saturation, 0.0, 1.0));
                out[3] = 255 * s[3];
            }
        const Difference d = difference(processed(clarity), expected);
        // The texture units filter bytes with weights of limited precision (half a level per
        // sample), and the band factors, the flattening and the gain magnify that up to about
        // fivefold where several of them act together.
        EXPECT_LE(d.max, 8) << d << " case " << (&p - cases);
        EXPECT_LE(d.mean, 1.2) << d << " case " << (&p - cases);
    }
}

TEST_P(MVClarityProcessorTest, ParametersMoveTheImageTheWayTheirNamesSay) {
    const cv::Size size(200, 150);
    const cv::Mat image = photoLikeImage(size);
    MVClarityProcessor clarity(MVMMTexture::makeWithImage(image), rgbaTexture(size));
    const double detail = detailEnergy(image), spread = largeScaleSpread(image);

    clarity.setSharpen(1);
    EXPECT_GT(detailEnergy(processed(clarity)), 1.5 * detail);
    clarity.setSharpen(-1);
    EXPECT_LT(detailEnergy(processed(clarity)), 0.8 * detail);
    clarity.setSharpen(0);

    clarity.setFlatten(1);
    EXPECT_LT(largeScaleSpread(processed(clarity)), 0.5 * spread);
    clarity.setFlatten(0);

    clarity.setMediumContrast(1);
    const cv::Mat contrasted = processed(clarity);
    EXPECT_GT(largeScaleSpread(contrasted) + detailEnergy(contrasted), spread + detail);
    clarity.setMediumContrast(0);

    clarity.setGain(1);
    EXPECT_GT(cv::mean(processed(clarity))[0], cv::mean(image)[0] + 10);
}

TEST_P(MVClarityProcessorTest, RendersARectOfTheOutputAndOfTheScreenAsTheWholePassHasIt) {
    const cv::Size size(150, 100);
    auto output = rgbaTexture(size);
    MVClarityProcessor clarity(MVMMTexture::makeWithImage(photoLikeImage(size)), output);
    apply(clarity, {1, 0.5, 0.5, 0.4, 0.2, 0.3, 0.5});
    const cv::Mat whole = processed(clarity);

    output->clearWithColor({0, 0, 0, 1});
    const cv::Rect rect(30, 20, 70, 50);
    clarity.processInRect(rect);
    const cv::Mat part = output->image();
    EXPECT_LE(difference(part(rect), whole(rect)).max, 1);
    cv::Mat untouched(size, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    part(rect).copyTo(untouched(rect));
    EXPECT_TRUE(sameImages(part, untouched));

    // The same rectangle at one screen pixel per output pixel, as the canvas draws it.
    auto screen = rgbaTexture(rect.size());
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
        [&] { clarity.processToFramebufferWithSize(cv::Size2d(rect.size()), rect); });
    cv::Mat shown;
    cv::flip(screen->image(), shown, 0);  // the screen's first row is the framebuffer's last
    EXPECT_LE(difference(shown, whole(rect)).max, 1);
}

TEST_P(MVClarityProcessorTest, ChoosesTheDecompositionScaleOfAScreenPass) {
    const struct {
        cv::Size2d size;
        cv::Rect2d rect;
        double scale;
    } cases[] = {
        {{400, 300}, {0, 0, 400, 300}, 1},        {{400, 300}, {100, 50, 200, 150}, 1},
        {{400, 300}, {0, 0, 700, 525}, 1},        {{400, 300}, {0, 0, 800, 600}, 0.5},
        {{400, 300}, {0, 0, 1300, 975}, 0.5},     {{400, 300}, {0, 0, 1600, 1200}, 0.25},
        {{400, 300}, {0, 0, 4000, 3000}, 0.125},  {{400, 300}, {0, 0, 4000, 600}, 0.5},
        {{400, 300}, {0, 0, 0, 0}, 1},            {{0, 0}, {0, 0, 4000, 3000}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVClarityProcessor::decompositionScaleForScreen(c.size, c.rect), c.scale) << c.size << " " << c.rect;
}

// A zoomed-out screen draws from a decomposition of the input reduced to the screen's scale: no
// full-size image is made for it, the picture is the effect as the full result shows it reduced,
// and full-size results still come from the full-size decomposition.
TEST_P(MVClarityProcessorTest, DrawsAZoomedOutScreenFromADecompositionAtItsScale) {
    const cv::Size size(400, 320), screenSize(100, 80);
    const cv::Mat image = photoLikeImage(size, 7);
    auto input = MVMMTexture::makeWithImage(image);
    const Parameters p{0, 0.6, 0.8, 0.7, 0, 0.4, 0};
    MVClarityProcessor clarity(input, rgbaTexture(size));
    apply(clarity, p);
    const auto screenPass = [&] {
        auto screen = rgbaTexture(screenSize);
        MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
            clarity.processToFramebufferWithSize(cv::Size2d(screenSize), cv::Rect2d(cv::Point2d(), cv::Size2d(size)));
        });
        cv::Mat shown;
        cv::flip(screen->image(), shown, 0);
        return shown;
    };

    const cv::Mat shown = screenPass();
    EXPECT_FALSE(clarity.inputTextureGenerationID());
    const auto screenImages = clarity.auxiliaryTextures();
    // A quarter of the output: the input halved twice, then the usual half-size copy.
    EXPECT_EQ(screenImages.at("downsampledTexture")->size(), cv::Size2d(50, 40));
    EXPECT_EQ(screenImages.at("bilateralTexture")->size(), cv::Size2d(50, 40));
    EXPECT_EQ(screenImages.at("smoothTexture")->size(), cv::Size2d(64, 51));

    // Beside the full-size result reduced to the screen: the same large-scale change.
    MVClarityProcessor reference(input, rgbaTexture(size));
    apply(reference, p);
    cv::Mat full = processed(reference), reducedFull, reducedInput;
    cv::resize(full, reducedFull, screenSize, 0, 0, cv::INTER_AREA);
    cv::resize(image, reducedInput, screenSize, 0, 0, cv::INTER_AREA);
    const double inputSpread = largeScaleSpread(reducedInput), fullSpread = largeScaleSpread(reducedFull);
    ASSERT_GT(std::abs(fullSpread - inputSpread), 0.2 * inputSpread);
    EXPECT_NEAR(largeScaleSpread(shown), fullSpread, 0.1 * inputSpread);
    EXPECT_LT(difference(shown, reducedFull).mean, 0.25 * difference(reducedInput, reducedFull).mean);

    // The full-size pass makes its own images and its result is the reference's.
    EXPECT_LE(difference(processed(clarity), full).max, 1);
    EXPECT_EQ(clarity.inputTextureGenerationID(), input->generationID());
    const auto fullImages = clarity.auxiliaryTextures();
    EXPECT_EQ(fullImages.at("downsampledTexture")->size(), cv::Size2d(200, 160));

    // Screen and full-size passes take turns without making either again.
    EXPECT_LE(difference(screenPass(), shown).max, 1);
    EXPECT_EQ(clarity.auxiliaryTextures().at("bilateralTexture"), screenImages.at("bilateralTexture"));
    clarity.processInRect({0, 0, 40, 40});
    EXPECT_EQ(clarity.auxiliaryTextures(), fullImages);

    // New contents make new screen images, and the full-size ones again when a full pass asks.
    const cv::Mat other = photoLikeImage(size, 8);
    input->load(other);
    screenPass();
    EXPECT_NE(clarity.auxiliaryTextures().at("bilateralTexture"), screenImages.at("bilateralTexture"));
    EXPECT_NE(clarity.inputTextureGenerationID(), input->generationID());
    MVClarityProcessor otherReference(input, rgbaTexture(size));
    apply(otherReference, p);
    EXPECT_LE(difference(processed(clarity), processed(otherReference)).max, 1);
}

// A screen pass's decomposition made ahead: the pass then makes nothing and shows what a pass
// without preparation shows; a screen at more than half size has nothing to prepare.
TEST_P(MVClarityProcessorTest, PreparesAZoomedOutScreenPassAheadWithTheSamePicture) {
    const cv::Size size(400, 320);
    const cv::Mat image = photoLikeImage(size, 5);
    const Parameters p{0.3, 0.6, 0.8, 0.5, 0, 0.4, 0};
    const cv::Rect2d whole{cv::Point2d(), cv::Size2d(size)};
    const auto screenPass = [&](MVClarityProcessor& clarity, cv::Size screenSize) {
        auto screen = rgbaTexture(screenSize);
        MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
            [&] { clarity.processToFramebufferWithSize(cv::Size2d(screenSize), whole); });
        return screen->image();
    };
    const struct {
        cv::Size screen;
        bool needsPreparation;
    } cases[] = {{{100, 80}, true}, {{200, 160}, true}, {{300, 240}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen);
        auto input = MVMMTexture::makeWithImage(image);
        MVClarityProcessor prepared(input, rgbaTexture(size)), plain(input, rgbaTexture(size));
        apply(prepared, p);
        apply(plain, p);
        EXPECT_EQ(prepared.screenPassNeedsPreparation(cv::Size2d(c.screen), whole), c.needsPreparation);
        if (!c.needsPreparation) continue;
        prepared.prepareScreenPass(cv::Size2d(c.screen), whole);
        EXPECT_FALSE(prepared.screenPassNeedsPreparation(cv::Size2d(c.screen), whole));
        // Another scale still needs its own.
        EXPECT_TRUE(prepared.screenPassNeedsPreparation(cv::Size2d(c.screen) / 2.0, whole));
        const auto made = prepared.auxiliaryTextures();
        const cv::Mat shown = screenPass(prepared, c.screen);
        EXPECT_EQ(prepared.auxiliaryTextures(), made) << "the pass used the prepared images";
        EXPECT_LE(difference(shown, screenPass(plain, c.screen)).max, 0);
        // New contents need a new preparation.
        input->load(photoLikeImage(size, 6));
        EXPECT_TRUE(prepared.screenPassNeedsPreparation(cv::Size2d(c.screen), whole));
    }
}

// What the application's masked subclass does: its own program factory, and a mask and the input
// added as auxiliary textures, which every later decomposition keeps.
TEST_P(MVClarityProcessorTest, WorksWithAMaskingProgramFactory) {
    const cv::Size size(120, 80);
    auto input = MVMMTexture::makeWithImage(photoLikeImage(size));
    MVMaskableProgramFactory factory;
    MVClarityProcessor masked(input, rgbaTexture(size), factory);
    MVClarityProcessor plain(input, rgbaTexture(size));
    cv::Mat maskImage = cv::Mat::zeros(size, CV_8U);
    maskImage(cv::Rect(60, 0, 60, 80)).setTo(255);
    auto mask = MVTexture::textureWithImage(maskImage);
    masked.setAuxiliaryTexture(mask, kMVMaskableProgramMaskUniformName);
    masked.setAuxiliaryTexture(input, kMVMaskableProgramInputUniformName);

    for (unsigned seed : {11u, 40u}) {
        // A second run on new contents decomposes anew.
        const cv::Mat image = photoLikeImage(size, seed);
        input->load(image);
        apply(masked, {1, 1, 0, 0, 0.3, 0, 0.5});
        apply(plain, {1, 1, 0, 0, 0.3, 0, 0.5});
        const cv::Mat result = processed(masked), unmasked = processed(plain);
        const cv::Rect left(0, 0, 59, 80), right(61, 0, 59, 80);
        EXPECT_LE(difference(result(left), image(left)).max, 1) << seed;
        EXPECT_LE(difference(result(right), unmasked(right)).max, 1) << seed;
        EXPECT_GT(difference(result(right), image(right)).mean, 5) << seed;
        EXPECT_EQ(masked.auxiliaryTextures().at(kMVMaskableProgramMaskUniformName), mask);
        EXPECT_EQ(masked.auxiliaryTextures().at(kMVMaskableProgramInputUniformName), input);
    }
}

namespace drag {

// How a case's processor is masked: not at all, by a factory that mixes with the colour the
// program read (the application's), or by one that samples the input again.
enum class Masking { none, sourceColour, inputTexture };

std::shared_ptr<MVClarityProcessor> makeClarity(const std::shared_ptr<MVTexture>& input, Masking masking,
                                                const std::shared_ptr<MVTexture>& mask) {
    auto output = rgbaTexture(cv::Size(input->size()));
    if (masking == Masking::none) return std::make_shared<MVClarityProcessor>(input, output);
    const MVMaskableProgramFactory factory(masking == Masking::sourceColour ? std::optional<std::string>("source")
                                                                            : std::nullopt);
    auto clarity = std::make_shared<MVClarityProcessor>(input, output, factory);
    clarity->setAuxiliaryTexture(mask, kMVMaskableProgramMaskUniformName);
    if (masking == Masking::inputTexture) clarity->setAuxiliaryTexture(input, kMVMaskableProgramInputUniformName);
    return clarity;
}

// A mask that rises across the image and is cut by a hard edge: weights between 0 and 1, filtered.
std::shared_ptr<MVTexture> rampMask(cv::Size size) {
    cv::Mat mask(size, CV_8U);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            mask.at<uchar>(y, x) = x > size.width * 3 / 4 ? 0 : cv::saturate_cast<uchar>(255 * x / (size.width * 3 / 4));
    return MVTexture::textureWithImage(mask);
}

cv::Mat shownOnScreen(MVClarityProcessor& clarity, cv::Size screen, const cv::Rect2d& rect) {
    cv::Mat shown;
    cv::flip(drawnOnScreen(clarity, screen, rect), shown, 0);  // the screen's first row is the framebuffer's last
    return shown;
}

}  // namespace drag

// A drag's frames (the same screen rectangle drawn again as parameters move) come from layers kept
// at the screen's pixels from the second frame on, where the context draws into full floats, and
// each frame shows what a fresh processor shows at the frame's parameters: the whole render's
// rectangle at one screen pixel per output pixel, a fresh screen pass when zoomed out. One case
// per program variant the frames move through, masked both ways, a translucent input, the
// strongest bands (which magnify what the layers round most) and a drag across variants.
TEST_P(MVClarityProcessorTest, DragFramesFromKeptLayersShowWhatAFreshPassShows) {
    using drag::Masking;
    const bool floats = MVGLContext::currentContext()->canRenderToFloatTextures();
    const cv::Size size(240, 180);
    const cv::Rect part(40, 30, 150, 110);
    cv::Mat translucent = photoLikeImage(size, 3);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // Premultiplied: colour within alpha.
            cv::Vec4b& pixel = translucent.at<cv::Vec4b>(y, x);
            const int alpha = 255 - x * 200 / size.width;
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uchar>(pixel[c] * alpha / 255);
            pixel[3] = static_cast<uchar>(alpha);
        }
    const struct Case {
        const char* name;
        std::vector<Parameters> frames;
        Masking masking = Masking::none;
        bool zoomedOut = false, translucentInput = false;
    } cases[] = {
        {"the clarity feature's drag (fine factors at rest)",
         {{0, 0, -0.2, 0.4, 0, 0.4, 0}, {0, 0, -0.3, 0.55, 0, 0.55, 0}, {0, 0, -0.1, 0.2, 0, 0.2, 0}}},
        {"the same under the application's mask",
         {{0, 0, -0.2, 0.4, 0, 0.4, 0}, {0, 0, -0.3, 0.55, 0, 0.55, 0}, {0, 0, -0.1, 0.2, 0, 0.2, 0}},
         Masking::sourceColour},
        {"a sharpen drag over two bands, masked by the input texture",
         {{0.5, 0.4, 0.6, 0.3, 0, 0, 0}, {-0.5, 0.4, 0.6, 0.3, 0, 0, 0}, {0.8, 0.4, 0.6, 0.3, 0, 0, 0}},
         Masking::inputTexture},
        {"fine as medium, translucent input",
         {{0.6, 0.4, 0.4, 0.3, 0, 0, 0}, {0.5, 0.4, 0.4, 0.3, 0, 0.2, 0}, {0.9, 0.4, 0.4, 0.3, 0, 0.5, 0}},
         Masking::sourceColour, false, true},
        {"levels over bands at rest",
         {{0, 0, 0, 0, 0.3, 0, 0.4}, {0, 0, 0, 0, -0.4, 0, -0.6}, {0, 0, 0, 0, 0.2, 0, 0.9}}},
        // Every factor that magnifies what the layers round, at its utmost by the last frame.
        {"the strongest bands", {{1, -1, 1, 0, 0, 1, 0}, {1, -1, 1, 0.05, 0.2, 1, 1}, {1, -1, 1, 1, 1, 1, 1}}},
        // The variants read other bands from the same layers: clarity back to rest (no band), out
        // again with sharpen (both bands, the downsampled one for the first time in the drag).
        {"across variants",
         {{0, 0, -0.3, 0.5, 0, 0.5, 0}, {0, 0, -0.2, 0.4, 0, 0.4, 0.2}, {0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0.3}, {0.2, 0, -0.2, 0.3, 0, 0.3, 0.2}},
         Masking::sourceColour},
        {"zoomed out, masked",
         {{0, 0, -0.2, 0.4, 0, 0.4, 0}, {0, 0, -0.3, 0.55, 0, 0.55, 0}, {0, 0, -0.1, 0.2, 0, 0.2, 0.3}},
         Masking::sourceColour, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat image = c.translucentInput ? translucent : photoLikeImage(size, 4);
        auto input = MVMMTexture::makeWithImage(image);
        const auto mask = drag::rampMask(size);
        auto clarity = drag::makeClarity(input, c.masking, mask);
        const cv::Size screen = c.zoomedOut ? cv::Size(60, 45) : part.size();
        const cv::Rect2d shownRect = c.zoomedOut ? cv::Rect2d(cv::Point2d(), cv::Size2d(size)) : cv::Rect2d(part);
        std::vector<cv::Mat> shown;
        for (std::size_t frame = 0; frame < c.frames.size(); ++frame) {
            SCOPED_TRACE(::testing::Message() << "frame " << frame);
            apply(*clarity, c.frames[frame]);
            shown.push_back(drag::shownOnScreen(*clarity, screen, shownRect));
            EXPECT_EQ(clarity->holdsDragLayers(), floats && frame > 0);
            auto fresh = drag::makeClarity(input, c.masking, mask);
            apply(*fresh, c.frames[frame]);
            const cv::Mat expected =
                c.zoomedOut ? drag::shownOnScreen(*fresh, screen, shownRect) : processed(*fresh)(part);
            const Difference d = difference(shown.back(), expected);
            EXPECT_LE(d.max, 1) << d;
        }
        // The frames move: their agreement above is not one picture shown again.
        EXPECT_GT(difference(shown.front(), shown.back()).mean, 0.5);
    }
}

// The kept layers follow what they hold: new input contents, a repainted mask or another
// rectangle (a scroll) draw what they show now and drop the old layers; a rectangle of the output,
// a full-size pass or the full program draw without them; in each case the next frames are still
// right.
TEST_P(MVClarityProcessorTest, KeptLayersAreDroppedByWhatTheyHold) {
    const bool floats = MVGLContext::currentContext()->canRenderToFloatTextures();
    const cv::Size size(200, 150);
    const cv::Rect part(30, 20, 120, 90);
    auto input = MVMMTexture::makeWithImage(photoLikeImage(size, 5));
    auto mask = drag::rampMask(size);
    auto clarity = drag::makeClarity(input, drag::Masking::sourceColour, mask);
    const Parameters setting{0.3, 0, -0.2, 0.5, 0, 0.4, 0.2};
    apply(*clarity, setting);
    const auto frame = [&](const cv::Rect& rect) { return drag::shownOnScreen(*clarity, rect.size(), rect); };
    const auto wholeRender = [&](const cv::Rect& rect) {
        auto fresh = drag::makeClarity(input, drag::Masking::sourceColour, mask);
        apply(*fresh, setting);
        return processed(*fresh)(rect).clone();
    };
    const auto dragged = [&](const cv::Rect& rect, bool kept) {
        EXPECT_LE(difference(frame(rect), wholeRender(rect)).max, 1);
        EXPECT_EQ(clarity->holdsDragLayers(), kept && floats);
    };
    dragged(part, false);
    dragged(part, true);

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"new input contents", [&] { input->load(photoLikeImage(size, 6)); }},
        {"a repainted mask", [&] { mask->clearWithColor({0.5, 0.5, 0.5, 0.5}); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const cv::Mat before = frame(part);
        c.change();
        const cv::Mat after = frame(part);
        EXPECT_FALSE(clarity->holdsDragLayers());
        EXPECT_GT(difference(after, before).mean, 1) << "the change shows";
        EXPECT_LE(difference(after, wholeRender(part)).max, 1);
        dragged(part, true);
    }

    const cv::Rect scrolled(50, 40, 120, 90);
    dragged(scrolled, false);
    dragged(scrolled, true);
    clarity->processInRect(cv::Rect2d(part));
    EXPECT_FALSE(clarity->holdsDragLayers());
    dragged(scrolled, false);
    dragged(scrolled, true);
    clarity->process();
    EXPECT_FALSE(clarity->holdsDragLayers());
    clarity->setSpecializesProgram(false);
    dragged(scrolled, false);
    dragged(scrolled, false);
}

}  // namespace
