/*
 * Draws image pyramids on the GPU and checks their level sizes, the textures and uniforms of the
 * passes, and the pixels they leave behind. A test makes an input texture, asks for levels or
 * supplies its own, runs a processor over them and reads the levels back. Tracing records what a
 * pass is about to use, while smoothTaps and linearResize compute on the CPU what a level should
 * hold. Levels form a chain, with one the source of the next, so the references follow that chain
 * too, and filters have to be set before the run that samples with them.
 */
#include "MVEngine/processors/filters/MVPyramidProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/filters/MVHalvingPyramidFsh.h"
#include "MVEngine/processors/filters/MVPyramidProcessorVsh.h"
#include "MVEngine/processors/framework/MVIterativeProcessingStrategy.h"
#include "MVEngine/processors/filters/MVSmoothPyramidProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// The sampling uniforms and textures of every pass.
template <class Base>
class Tracing : public Base {
public:
    using Base::Base;
    // The base class goes first, so that the textures and uniforms read below are the ones in
    // force for this pass.
    void iterationStarted(std::uint64_t iteration) override {
        Base::iterationStarted(iteration);
        const auto& strategy = this->iterativeStrategy();
        passes.push_back({strategy->sourceTexture(), strategy->targetTexture(),
                          MVVector2Value(this->objectForKeyedSubscript("texelOffset")),
                          MVVector2Value(this->objectForKeyedSubscript("texelScaling"))});
    }
    struct Pass {
        std::shared_ptr<MVTexture> source, target;
        MVVector2 texelOffset, texelScaling;
    };
    // Grows over the processor's whole life and is not cleared between runs: after a second
    // process() of a one-pass pyramid, the new pass is at index 1.
    std::vector<Pass> passes;
};

// The smooth program's nine binomial taps, `step` source pixels apart, around the centre of each
// target pixel, from bilinear samples of the source.
cv::Mat smoothTaps(const cv::Mat& source, cv::Size target, cv::Vec2d step) {
    cv::Mat floats = toFloat(source), result(target, CV_32FC4);
    const float weights[3] = {1, 2, 1};
    double sx = static_cast<double>(source.cols) / target.width, sy = static_cast<double>(source.rows) / target.height;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            // Maps the centre of a target pixel to source coordinates in which whole numbers are
            // pixel centres, hence the half added before scaling and taken off after it. From 203
            // to 102 columns, x = 0 gives 0.5 · 203 / 102 − 0.5 ≈ 0.495, about midway between the
            // first two source pixels.
            double cx = (x + 0.5) * sx - 0.5, cy = (y + 0.5) * sy - 0.5;
            cv::Vec4f sum;
            for (int b = -1; b <= 1; ++b)
                for (int a = -1; a <= 1; ++a)
                    sum +=
                        bilinearSample(floats, cx + a * step[0], cy + b * step[1]) * (weights[a + 1] * weights[b + 1]);
            // The weights are products of 1, 2, 1 along each axis, so they add up to 4 · 4 = 16
            // and a flat area keeps its value.
            result.at<cv::Vec4f>(y, x) = sum / 16.0f;
        }
    return result;
}

// Stays in floats, so the reference adds no byte rounding of its own to the difference measured.
cv::Mat linearResize(const cv::Mat& source, cv::Size size) {
    cv::Mat resized;
    cv::resize(toFloat(source), resized, size, 0, 0, cv::INTER_LINEAR);
    return resized;
}

class MVPyramidProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVPyramidProcessorTest);

TEST_P(MVPyramidProcessorTest, LevelsHalveDownToAFewPixelsAndNeverBelowOne) {
    // Each side halves rounding up and stays at 1 once there: 17 gives 9, 5, 3. There is at least
    // one level, even for a 1 × 1 input, and the list ends with the first level whose smaller side
    // is 3 or less. So 8 × 8 goes on past 4 × 4 to 2 × 2, but 1000 × 17 ends at 125 × 3, however
    // long the other side still is.
    const std::vector<std::pair<cv::Size, std::vector<cv::Size>>> cases = {
        {{1, 1}, {{1, 1}}},
        {{2, 2}, {{1, 1}}},
        {{8, 8}, {{4, 4}, {2, 2}}},
        {{5, 3}, {{3, 2}}},
        {{1024, 768}, {{512, 384}, {256, 192}, {128, 96}, {64, 48}, {32, 24}, {16, 12}, {8, 6}, {4, 3}}},
        {{4096, 1}, {{2048, 1}}},
        {{1, 3000}, {{1, 1500}}},
        {{2000, 3}, {{1000, 2}}},
        {{1000, 17}, {{500, 9}, {250, 5}, {125, 3}}}};
    for (const auto& [size, expected] : cases) {
        // One channel rather than four, so the format check below shows that levels take their
        // format from the input.
        auto input = MVTexture::textureWithSize(size, MVGLPixelFormat(MVGLPixelFormatR8Unorm), true);
        auto levels = MVPyramidProcessor::levelsForInput(input);
        std::vector<cv::Size> sizes;
        for (const auto& level : levels) {
            sizes.emplace_back(level->size());
            EXPECT_EQ(level->pixelFormat(), input->pixelFormat());
        }
        EXPECT_EQ(sizes, expected) << size;
    }
}

TEST_P(MVPyramidProcessorTest, EachLevelIsDrawnFromTheOneBefore) {
    cv::Mat image = photoLikeImage({16, 16});
    auto input = MVMMTexture::makeWithImage(image);
    auto levels = MVPyramidProcessor::levelsForInput(input);
    // A 16 × 16 input gives levels of 8, 4 and 2 pixels; the added 1 × 1 makes four. Dropping the
    // 8 × 8 one leaves a first pass that shrinks by four instead of two, so the chain is tested on
    // levels that were not simply taken from levelsForInput.
    levels.push_back(rgbaTexture({1, 1}));
    ASSERT_EQ(levels.size(), 4u);
    levels.erase(levels.begin());
    auto processor = std::make_shared<Tracing<MVPyramidProcessor>>(input, levels);
    // The counts are cumulative: output k is complete after k + 1 passes in total, not after k + 1
    // passes of its own.
    EXPECT_EQ(processor->iterationsPerOutput(), (std::vector<std::size_t>{1, 2, 3}));
    processor->process();
    ASSERT_EQ(processor->passes.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(processor->passes[k].source, k == 0 ? input : levels[k - 1]);
        EXPECT_EQ(processor->passes[k].target, levels[k]);
        EXPECT_EQ(processor->passes[k].texelOffset, (MVVector2{0, 0}));
        EXPECT_EQ(processor->passes[k].texelScaling, (MVVector2{1, 1}));
    }
    // Every pass ends in an output, which then serves as the next source, so no scratch texture is
    // needed.
    EXPECT_FALSE(processor->iterativeStrategy()->intermediateTexture());

    auto gray = MVTexture::textureWithSize({2, 2}, MVGLPixelFormat(MVGLPixelFormatR8Unorm), true);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVPyramidProcessor(input, {levels[0], gray});
                    }),
                    "Output textures doesn't have the same precision or number of channels");
}

TEST_P(MVPyramidProcessorTest, NearestLevelsPickTheTexelsTheyStandFor) {
    cv::Mat image = randomImage(CV_8UC4, {5, 3}, 9);
    auto input = MVMMTexture::makeWithImage(image);
    setNearest(input);
    auto level = rgbaTexture({3, 2});
    auto processor = std::make_shared<Tracing<MVPyramidProcessor>>(input, std::vector{level});
    processor->process();
    ASSERT_EQ(processor->passes.size(), 1u);
    // Half an input texel, negated: −0.5 / 5 and −0.5 / 3. The scaling is twice the target size
    // over the source size: 2 · 3 / 5 and 2 · 2 / 3. Together they put target column x at (x +
    // 0.5) / 3 · 1.2 − 0.1 = (2x + 0.5) / 5, the exact centre of input column 2x, where nearest
    // sampling has no tie to break.
    EXPECT_EQ(processor->passes[0].texelOffset, (MVVector2{-0.1f, -1.0f / 6}));
    EXPECT_EQ(processor->passes[0].texelScaling, (MVVector2{1.2f, 4.0f / 3}));
    cv::Mat expected(2, 3, CV_8UC4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) expected.at<cv::Vec4b>(y, x) = image.at<cv::Vec4b>(2 * y, 2 * x);
    EXPECT_TRUE(sameImages(level->image(), expected));

    // Upwards the magnification filter decides, with the other scaling.
    auto larger = rgbaTexture({10, 6});
    // A fresh processor starts with an empty record, so index 0 is the enlarging pass.
    processor = std::make_shared<Tracing<MVPyramidProcessor>>(input, std::vector{larger});
    processor->process();
    EXPECT_EQ(processor->passes[0].texelOffset, (MVVector2{-0.1f, -1.0f / 6}));
    EXPECT_EQ(processor->passes[0].texelScaling, (MVVector2{1, 1}));
    input->setMagFilterInterpolation(MVTextureInterpolationLinear);
    // The same processor runs again after the filter change, and the offset drops to zero: the
    // filter is looked up on each run, not fixed at construction.
    processor->process();
    EXPECT_EQ(processor->passes[1].texelOffset, (MVVector2{0, 0}));
}

TEST_P(MVPyramidProcessorTest, PlainLevelsMatchLinearResizing) {
    cv::Mat image = photoLikeImage({203, 131});
    auto input = MVMMTexture::makeWithImage(image);
    auto levels = MVPyramidProcessor::levelsForInput(input);
    // 102 × 66, 51 × 33, 26 × 17, 13 × 9, 7 × 5 and 4 × 3. The odd sides make the ratio between
    // levels differ from two, which a plain average of four pixels would not match.
    ASSERT_EQ(levels.size(), 6u);
    MVPyramidProcessor(input, levels).process();
    // Each level against OpenCV's bilinear resize of the level before, in floats: the GPU rounds
    // every level to bytes and weighs its bilinear taps in fixed point.
    cv::Mat previous = image;
    for (const auto& level : levels) {
        cv::Mat result = level->image();
        Difference d = difference(result, linearResize(previous, result.size()));
        EXPECT_LE(d.max, 1.5) << result.size() << ": " << d;
        EXPECT_LE(d.mean, 0.5) << result.size() << ": " << d;
        // The next reference starts from the level as the GPU stored it, not from OpenCV's result,
        // so the tolerances apply to one pass and errors do not add up down the chain.
        previous = result;
    }
}

TEST_P(MVPyramidProcessorTest, SmoothLevelsMatchABlurThenTheSameResize) {
    cv::Mat image = photoLikeImage({203, 131}, 4);
    auto input = MVMMTexture::makeWithImage(image);
    auto levels = MVPyramidProcessor::levelsForInput(input);
    auto processor = std::make_shared<Tracing<MVSmoothPyramidProcessor>>(input, levels);
    // Already set before the first run, as one texel of the input in normalised coordinates.
    EXPECT_EQ(MVVector2Value(processor->objectForKeyedSubscript("texelStep")), (MVVector2{1.0f / 203, 1.0f / 131}));
    processor->process();

    // The first level: taps one source texel apart are a 3 × 3 binomial (Gaussian) blur sampled
    // where the resize samples.
    cv::Mat blurred, first = levels[0]->image();
    // With a 3 × 3 kernel and sigma 0 OpenCV uses the weights 1/4, 1/2, 1/4 along each axis, the
    // same as 1, 2, 1 over 4 in smoothTaps.
    cv::GaussianBlur(toFloat(image), blurred, {3, 3}, 0, 0, cv::BORDER_REPLICATE);
    Difference d = difference(first, linearResize(blurred, first.size()));
    EXPECT_LE(d.max, 1.5) << d;
    EXPECT_LE(d.mean, 0.5) << d;

    // Later levels keep the taps one input texel apart, a fraction of their source's texel.
    cv::Mat previous = image;
    for (const auto& level : levels) {
        cv::Mat result = level->image();
        // One input texel measured in pixels of this pass's source: 1 for the first level, 102 /
        // 203 ≈ 0.5 for the second, and 7 / 203 ≈ 0.03 across for the last, where the nine taps
        // almost coincide.
        cv::Vec2d step(previous.cols / 203.0, previous.rows / 131.0);
        d = difference(result, smoothTaps(previous, result.size(), step));
        EXPECT_LE(d.max, 1.5) << result.size() << ": " << d;
        EXPECT_LE(d.mean, 0.5) << result.size() << ": " << d;
        previous = result;
    }
}

TEST_P(MVPyramidProcessorTest, SmoothUpsamplingKeepsTapsOneInputTexelApart) {
    cv::Mat image = photoLikeImage({16, 12}, 6);
    auto input = MVMMTexture::makeWithImage(image);
    std::vector<std::shared_ptr<MVTexture>> levels = {rgbaTexture({24, 18}), rgbaTexture({40, 30}),
                                                      rgbaTexture({80, 60})};
    auto processor = std::make_shared<Tracing<MVSmoothPyramidProcessor>>(input, levels);
    processor->process();
    ASSERT_EQ(processor->passes.size(), 3u);
    for (const auto& pass : processor->passes) EXPECT_EQ(pass.texelScaling, (MVVector2{1, 1}));
    EXPECT_EQ(MVVector2Value(processor->objectForKeyedSubscript("texelStep")), (MVVector2{1.0f / 16, 1.0f / 12}));
    cv::Mat previous = image;
    for (const auto& level : levels) {
        cv::Mat result = level->image();
        // Going up, the step grows beyond one source pixel: 1, then 24 / 16 = 1.5, then 40 / 16 =
        // 2.5.
        cv::Vec2d step(previous.cols / 16.0, previous.rows / 12.0);
        Difference d = difference(result, smoothTaps(previous, result.size(), step));
        EXPECT_LE(d.max, 1.5) << result.size() << ": " << d;
        previous = result;
    }
}

// The halvings in four taps against the smooth program's nine, and a pyramid redrawn around a
// changed rectangle against one drawn anew in full.
TEST_P(MVPyramidProcessorTest, FourTapHalvingsMatchTheSmoothProgramAndRectanglesRedrawAsAWholeRunWould) {
    cv::Mat image = photoLikeImage({256, 192}, 5);
    auto input = MVMMTexture::makeWithImage(image);
    input->setMinFilterInterpolation(MVTextureInterpolationLinear);
    // Each call makes its own set of levels over the shared input, so the pyramid redrawn in part
    // and the one drawn in full can be compared without overwriting each other.
    auto halvings = [&] {
        auto levels = MVPyramidProcessor::levelsForInput(input);
        // Each level but the last is the source of the next pass, so the filter must be set on the
        // levels as well as on the input.
        for (const auto& level : levels) level->setMinFilterInterpolation(MVTextureInterpolationLinear);
        auto processor = std::make_shared<MVPyramidProcessor>(MVPyramidProcessorVsh::source(),
                                                              MVHalvingPyramidFsh::source(), input, levels);
        // MVPyramidProcessor is given its programs directly here, so the step is supplied by hand:
        // one texel of the 256 × 192 input, the same for all levels.
        processor->setObjectForKeyedSubscript(valueWithMVVector2({1.0f / 256, 1.0f / 192}),
                                              MVHalvingPyramidFsh::texelStep());
        return processor;
    };
    auto smoothLevels = MVPyramidProcessor::levelsForInput(input);
    for (const auto& level : smoothLevels) level->setMinFilterInterpolation(MVTextureInterpolationLinear);
    MVSmoothPyramidProcessor(input, smoothLevels).process();
    auto halving = halvings();
    halving->process();
    ASSERT_EQ(halving->outputTextures().size(), smoothLevels.size());
    // The same weights; the bilinear taps round differently, and each 8-bit level passes its
    // rounding on to the next.
    for (std::size_t i = 0; i < smoothLevels.size(); ++i) {
        Difference d = difference(halving->outputTextures()[i]->image(), smoothLevels[i]->image());
        EXPECT_LE(d.max, 3) << "level " << i << ": " << d;
        EXPECT_LE(d.mean, 1.5) << "level " << i << ": " << d;
    }

    // A rectangle of the input changes at odd pixels; only the levels around it are redrawn.
    const cv::Mat first = halving->outputTextures()[0]->image();
    // Covers 101 to 114 by 57 to 66, which on the first level is 50.5 to 57 by 28.5 to 33. Its
    // left and top edges cut through level pixels, so the redrawn area has to reach beyond the
    // rectangle's exact half.
    const cv::Rect2d changed(101, 57, 13, 9);
    auto red = MVMMTexture::makeWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(250, 20, 20, 255)));
    // Paints into the input itself. This has to come before both runs below, since the partial
    // redraw and the full one must read the same changed pixels.
    MVRectDrawer::drawerWithSourceTexture(red)->drawRect(changed, MVFbo::fboWithTexture(input), {0, 0, 1, 1});
    halving->processInInputRect(changed);
    auto whole = halvings();
    whole->process();
    for (std::size_t i = 0; i < smoothLevels.size(); ++i) {
        Difference d = difference(halving->outputTextures()[i]->image(), whole->outputTextures()[i]->image());
        EXPECT_LE(d.max, 1) << "level " << i << ": " << d;
    }
    // Had the red never reached the input, both pyramids would still agree above; this rules that
    // out.
    EXPECT_GT(difference(halving->outputTextures()[0]->image(), first).max, 100) << "the change reached the level";
}

}  // namespace
