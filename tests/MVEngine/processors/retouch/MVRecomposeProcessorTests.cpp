#include "MVEngine/processors/retouch/MVRecomposeProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <set>
#include <string>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "MVEngine/processors/retouch/MVInverseTransformSampler.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRandom.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/MVEngine/processors/retouch/RetouchTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// --- The sampler.

TEST(MVInverseTransformSamplerTest, BuildsItsTablesFromTheNonZeroFrequencies) {
    struct Case {
        std::vector<float> frequencies, pdf, mapping, cdf;
    };
    const std::vector<Case> cases = {
        {{0, 0, 5}, {1}, {2}, {1}},
        {{1, 0, 1}, {0.5f, 0.5f}, {0, 2}, {0.5f, 1}},
        {{0.2f, 0.3f, 0.5f}, {0.2f, 0.3f, 0.5f}, {0, 1, 2}, {0.2f, 0.5f, 1}},
        // A trailing zero leaves one unused mapping entry.
        {{2, 2, 0}, {0.5f, 0.5f}, {0, 1, 2}, {0.5f, 1}},
        // Frequencies whose sum a float cannot hold, and ones far apart in size.
        {{3e38f, 3e38f}, {0.5f, 0.5f}, {0, 1}, {0.5f, 1}},
        {{3e38f, 1e38f, 0, 3e38f, 1e38f}, {0.375f, 0.125f, 0.375f, 0.125f}, {0, 1, 3, 4}, {0.375f, 0.5f, 0.875f, 1}},
        {{1e-30f, 3e-30f}, {0.25f, 0.75f}, {0, 1}, {0.25f, 1}},
    };
    for (const Case& c : cases) {
        MVInverseTransformSampler sampler(c.frequencies, MVRandom::randomWithSeed(1));
        ASSERT_EQ(sampler.pdf().size(), c.pdf.size());
        for (std::size_t i = 0; i < c.pdf.size(); ++i) EXPECT_FLOAT_EQ(sampler.pdf()[i], c.pdf[i]);
        EXPECT_EQ(sampler.indexMapping(), c.mapping);
        for (std::size_t i = 0; i < c.cdf.size(); ++i) EXPECT_FLOAT_EQ(sampler.cdf()[i], c.cdf[i]);
        EXPECT_EQ(sampler.cdf().back(), 1.0f);
    }
    // Both halves of the largest frequencies are drawn, about equally often.
    MVInverseTransformSampler huge({3e38f, 3e38f}, MVRandom::randomWithSeed(5));
    const std::vector<float> drawn = huge.sample(2000);
    const auto zeros = std::count(drawn.begin(), drawn.end(), 0.0f);
    EXPECT_GT(zeros, 900);
    EXPECT_LT(zeros, 1100);

    MVInverseTransformSampler only({0, 0, 5}, MVRandom::randomWithSeed(3));
    for (float index : only.sample(50)) EXPECT_EQ(index, 2);

    MVInverseTransformSampler three({0.2f, 0.3f, 0.5f}, MVRandom::randomWithSeed(1));
    EXPECT_EQ(three.indexForUniformValue(0.2f), 0);
    EXPECT_EQ(three.indexForUniformValue(std::nextafter(0.2f, 1.0f)), 1);
    EXPECT_EQ(three.indexForUniformValue(0.99f), 2);
    EXPECT_EQ(three.indexForUniformValue(0.0f), 0);
}

TEST(MVInverseTransformSamplerTest, RefusesDistributionsWithoutProbabilities) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> frequencies;
        const char* message;
    };
    const std::vector<Case> cases = {{{}, "must not be empty"},
                                     {{1, -1, 3}, "must be non-negative"},
                                     {{nan, 1}, "must be non-negative"},
                                     {{1, std::numeric_limits<float>::infinity()}, "must be finite"},
                                     {{std::numeric_limits<float>::infinity(), 0}, "must be finite"},
                                     {{0, 0, 0}, "At least one frequency must be positive"}};
    for (const Case& c : cases)
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                            [&] { MVInverseTransformSampler(c.frequencies, MVRandom::randomWithSeed(1)); }),
                        c.message);
}

TEST(MVInverseTransformSamplerTest, DrawsAreReproducibleAndOneGeneratorStepPerDraw) {
    auto random = MVRandom::randomWithSeed(9);
    MVInverseTransformSampler sampler({3, 1, 4, 1, 5}, random);
    const std::uint32_t state = random->currentEngineState();
    EXPECT_TRUE(sampler.sample(0).empty());
    EXPECT_EQ(random->currentEngineState(), state);

    MVInverseTransformSampler a({3, 1, 4, 1, 5}, MVRandom::randomWithSeed(42));
    MVInverseTransformSampler b({3, 1, 4, 1, 5}, MVRandom::randomWithSeed(42));
    EXPECT_EQ(a.sample(200), b.sample(200));
    // The caller's list is copied.
    std::vector<float> frequencies = {1, 1};
    MVInverseTransformSampler copied(frequencies, MVRandom::randomWithSeed(1));
    frequencies[0] = 0;
    EXPECT_FLOAT_EQ(copied.pdf()[0], 0.5f);
}

// Pearson's chi-square over many draws against the frequencies: with 5 classes (4 degrees of
// freedom) the statistic stays below 18.47 with probability 0.999; a fixed seed keeps it so.
// Zero frequencies are never drawn.
TEST(MVInverseTransformSamplerTest, DrawsFollowTheFrequenciesByChiSquare) {
    const std::vector<float> frequencies = {1, 0, 2.5f, 0.5f, 0, 4, 2};
    const float sum = std::accumulate(frequencies.begin(), frequencies.end(), 0.0f);
    constexpr int kDraws = 100000;
    MVInverseTransformSampler sampler(frequencies, MVRandom::randomWithSeed(2024));
    std::vector<int> counts(frequencies.size(), 0);
    for (float index : sampler.sample(kDraws)) ++counts[static_cast<std::size_t>(index)];
    double chiSquare = 0;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        if (frequencies[i] == 0) {
            EXPECT_EQ(counts[i], 0) << i;
            continue;
        }
        const double expected = kDraws * frequencies[i] / sum;
        chiSquare += (counts[i] - expected) * (counts[i] - expected) / expected;
    }
    EXPECT_LT(chiSquare, 18.47);
    // And a sampler that ignored the weights would fail it by far.
    std::vector<int> uniform(frequencies.size(), 0);
    for (int i = 0; i < kDraws; ++i) ++uniform[i % 5 == 0 ? 0 : static_cast<std::size_t>(i % 7)];
    double wrong = 0;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        if (frequencies[i] != 0) {
            const double expected = kDraws * frequencies[i] / sum;
            wrong += (uniform[i] - expected) * (uniform[i] - expected) / expected;
        }
    EXPECT_GT(wrong, 18.47);
}

// --- The recompose processor.

// What the processor must draw, computed on the CPU from its orders: the kept columns packed
// from floor(n / 2), then the kept rows likewise; transparent elsewhere.
cv::Mat recomposedOnTheCPU(const cv::Mat& image, const MVRecomposeProcessor& p) {
    auto kept = [&](int d, int lines) {
        const auto& order = p.decimationOrderForDimension(d);
        const std::set<int> removed(order.begin(), order.begin() + static_cast<long>(p.linesToDecimateForDimension(d)));
        std::vector<int> keep;
        for (int i = 0; i < lines; ++i)
            if (!removed.count(i)) keep.push_back(i);
        return keep;
    };
    const std::vector<int> cols = kept(0, image.cols), rows = kept(1, image.rows);
    cv::Mat columns(image.size(), image.type(), cv::Scalar::all(0));
    const int colOffset = static_cast<int>(p.colsToDecimate() / 2),
              rowOffset = static_cast<int>(p.rowsToDecimate() / 2);
    for (std::size_t k = 0; k < cols.size(); ++k)
        image.col(cols[k]).copyTo(columns.col(static_cast<int>(k) + colOffset));
    cv::Mat result(image.size(), image.type(), cv::Scalar::all(0));
    for (std::size_t k = 0; k < rows.size(); ++k)
        columns.row(rows[k]).copyTo(result.row(static_cast<int>(k) + rowOffset));
    return result;
}

bool isPermutation(const std::vector<float>& order, std::size_t n) {
    std::vector<float> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < n; ++i)
        if (sorted.size() != n || sorted[i] != static_cast<float>(i)) return false;
    return true;
}

class MVRecomposeProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVRecomposeProcessorTest);

class MVRecomposeTest : public GPUTest3 {};

std::shared_ptr<MVTexture> maskTexture(const cv::Mat& mask) {
    return MVMMTexture::makeWithImage(mask);
}

TEST_F(MVRecomposeTest, ChecksItsTexturesAndCounts) {
    auto input = rgbaTexture({100, 60}), output = rgbaTexture({100, 60});
    auto mask = maskTexture(cv::Mat(60, 100, CV_8U, cv::Scalar(255)));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVRecomposeProcessor(input, mask, rgbaTexture({99, 60}));
                    }),
                    "Input size must be equal to output size");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVRecomposeProcessor(input, maskTexture(cv::Mat(61, 100, CV_8U, cv::Scalar(0))), output);
                    }),
                    "Input size must be greater or equal to mask size");
    MVRecomposeProcessor p(input, mask, output);
    p.setColsToDecimate(40);
    p.setRowsToDecimate(20);
    // A count of the whole width or height would leave nothing to draw: refused, the count stays.
    EXPECT_THROW(p.setColsToDecimate(100), MVInvalidArgumentException);
    EXPECT_THROW(p.setRowsToDecimate(60), MVInvalidArgumentException);
    EXPECT_THROW(p.setRowsToDecimate(61), MVInvalidArgumentException);
    EXPECT_EQ(p.colsToDecimate(), 40u);
    EXPECT_EQ(p.rowsToDecimate(), 20u);
    p.setColsToDecimate(5);
    EXPECT_EQ(p.recomposedRect(), cv::Rect2d(2, 10, 95, 40));
}

TEST_P(MVRecomposeProcessorTest, ZeroCountsCopyTheInput) {
    const cv::Mat image = photoLikeImage({80, 50});
    auto output = rgbaTexture({80, 50});
    MVRecomposeProcessor p(MVMMTexture::makeWithImage(image), maskTexture(cv::Mat(50, 80, CV_8U, cv::Scalar(255))),
                           output);
    p.process();
    EXPECT_EQ(difference(output->image(), image).max, 0);
}

// A full mask weighs every line 1: the orders are uniform random permutations from the seed, the
// same for every processor.
TEST_F(MVRecomposeTest, FullMaskGivesEqualWeightsAndTheSameOrdersEveryTime) {
    auto make = [&] {
        return std::make_shared<MVRecomposeProcessor>(
            rgbaTexture({64, 40}), maskTexture(cv::Mat(40, 64, CV_8U, cv::Scalar(255))), rgbaTexture({64, 40}));
    };
    auto a = make(), b = make();
    for (float w : a->calculateMaskFrequenciesForDimension(0)) EXPECT_EQ(w, 1.0f);
    a->updateDecimationOrderIfNeeded();
    b->updateDecimationOrderIfNeeded();
    EXPECT_TRUE(isPermutation(a->decimationOrderForDimension(0), 64));
    EXPECT_TRUE(isPermutation(a->decimationOrderForDimension(1), 40));
    EXPECT_EQ(a->decimationOrderForDimension(0), b->decimationOrderForDimension(0));
    EXPECT_EQ(a->decimationOrderForDimension(1), b->decimationOrderForDimension(1));
    // Not the identity: it is drawn.
    std::vector<float> identity(64);
    std::iota(identity.begin(), identity.end(), 0.0f);
    EXPECT_NE(a->decimationOrderForDimension(0), identity);
}

// Rows across a protected band (mask 0) weigh less, least in its middle, and the weights change
// smoothly over the band's edges; the profile is blurred at mask resolution before it is resized,
// so a half-size mask gives one weight per input row all the same.
TEST_F(MVRecomposeTest, ProtectedBandLowersTheWeightsOfItsRowsSmoothly) {
    for (int scale : {1, 2}) {
        cv::Mat mask(200 / scale, 100 / scale, CV_8U, cv::Scalar(255));
        mask.rowRange(80 / scale, 120 / scale).setTo(0);
        MVRecomposeProcessor p(rgbaTexture({100, 200}), maskTexture(mask), rgbaTexture({100, 200}));
        const std::vector<float> w = p.calculateMaskFrequenciesForDimension(1);
        ASSERT_EQ(w.size(), 200u);
        for (float v : w) EXPECT_GT(v, 0);
        EXPECT_LT(w[100], w[85]);
        EXPECT_LT(w[85], w[60]);
        EXPECT_LT(w[60], w[10]);
        float largestStep = 0;
        for (std::size_t i = 1; i < w.size(); ++i) largestStep = std::max(largestStep, std::abs(w[i] - w[i - 1]));
        const float range = *std::max_element(w.begin(), w.end()) - *std::min_element(w.begin(), w.end());
        EXPECT_LT(largestStep, range / 10) << "scale " << scale;
        // Columns all cross the band equally: equal weights.
        const std::vector<float> cols = p.calculateMaskFrequenciesForDimension(0);
        EXPECT_EQ(cols.size(), 100u);
        EXPECT_FLOAT_EQ(*std::min_element(cols.begin(), cols.end()), *std::max_element(cols.begin(), cols.end()));
        // The removed rows avoid the band while there are others to remove.
        p.updateDecimationOrderIfNeeded();
        const auto& order = p.decimationOrderForDimension(1);
        int inBand = 0;
        for (int i = 0; i < 40; ++i)
            inBand += order[static_cast<std::size_t>(i)] >= 80 && order[static_cast<std::size_t>(i)] < 120;
        EXPECT_LE(inBand, 2) << "scale " << scale;
    }
}

// On a photograph with a protected subject: the output against the CPU removal of the same lines,
// bit for bit, with odd counts; the recomposed rectangle holds it and the rest is transparent.
TEST_P(MVRecomposeProcessorTest, RemovesTheOrderedLinesAsTheCPUReferenceDoes) {
    const cv::Mat image = retouchtest::photo("fruits.jpg", {160, 120});
    ASSERT_FALSE(image.empty());
    cv::Mat mask(120, 160, CV_8U, cv::Scalar(255));
    cv::circle(mask, {70, 60}, 30, cv::Scalar(0), cv::FILLED);
    auto output = rgbaTexture({160, 120});
    MVRecomposeProcessor p(MVMMTexture::makeWithImage(image), maskTexture(mask), output);
    p.setColsToDecimate(31);
    p.setRowsToDecimate(17);
    p.process();
    const cv::Mat actual = output->image(), expected = recomposedOnTheCPU(image, p);
    EXPECT_EQ(difference(actual, expected).max, 0);
    const cv::Rect inside(15, 8, 129, 103);
    EXPECT_EQ(cv::Rect(p.recomposedRect()), inside);
    cv::Mat outside = actual.clone();
    outside(inside).setTo(cv::Scalar::all(0));
    EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
    EXPECT_GT(cv::countNonZero(actual(inside).reshape(1)), inside.area() * 3);
}

// The whole width but one: a single column stays, drawn in the middle.
TEST_P(MVRecomposeProcessorTest, LargestCountsLeaveOneLine) {
    const cv::Mat image = photoLikeImage({30, 20});
    auto output = rgbaTexture({30, 20});
    MVRecomposeProcessor p(MVMMTexture::makeWithImage(image), maskTexture(cv::Mat(20, 30, CV_8U, cv::Scalar(128))),
                           output);
    p.setColsToDecimate(29);
    p.setRowsToDecimate(19);
    p.process();
    EXPECT_EQ(difference(output->image(), recomposedOnTheCPU(image, p)).max, 0);
    EXPECT_EQ(cv::countNonZero(output->image().reshape(1)) > 0, true);
}

// Counts grow by removing more of the same order; a repainted mask makes new orders; the input
// given as the output too draws the same (no pass draws into what it samples).
TEST_F(MVRecomposeTest, OrdersAreNestedAndFollowTheMasksContents) {
    const cv::Mat image = photoLikeImage({90, 70}, 3);
    cv::Mat maskImage(70, 90, CV_8U, cv::Scalar(255));
    maskImage.colRange(20, 40).setTo(0);
    auto mask = maskTexture(maskImage);
    auto output = rgbaTexture({90, 70});
    MVRecomposeProcessor p(MVMMTexture::makeWithImage(image), mask, output);
    p.setColsToDecimate(10);
    p.process();
    const std::vector<float> order = p.decimationOrderForDimension(0);
    std::set<float> ten(order.begin(), order.begin() + 10), eleven(order.begin(), order.begin() + 11);
    EXPECT_TRUE(std::includes(eleven.begin(), eleven.end(), ten.begin(), ten.end()));
    p.setColsToDecimate(11);
    p.process();
    EXPECT_EQ(p.decimationOrderForDimension(0), order);
    EXPECT_EQ(difference(output->image(), recomposedOnTheCPU(image, p)).max, 0);

    cv::Mat repainted(70, 90, CV_8U, cv::Scalar(255));
    repainted.colRange(50, 80).setTo(0);
    mask->load(repainted);
    p.process();
    EXPECT_NE(p.decimationOrderForDimension(0), order);
    EXPECT_EQ(p.decimationOrderForDimension(0), p.calculateDecimationOrderForDimension(0));

    auto inPlace = MVMMTexture::makeWithImage(image);
    MVRecomposeProcessor same(inPlace, mask, inPlace);
    same.setColsToDecimate(11);
    same.setRowsToDecimate(6);
    p.setRowsToDecimate(6);
    p.process();
    same.process();
    EXPECT_EQ(difference(inPlace->image(), output->image()).max, 0);
}

// A slider frame draws the recomposed picture for the visible rectangle straight to the screen.
// It shows what the full-size output drawn there shows: exactly at one screen pixel per photo
// pixel, within rounding zoomed in at a fractional offset, zoomed out and past the picture's edges
// (the screen keeps its own pixels there); after a count changes, and after the mask is repainted.
// The screen pass leaves the output as it was.
TEST_P(MVRecomposeProcessorTest, ScreenPassShowsWhatTheDrawnOutputShows) {
    const cv::Mat image = retouchtest::photo("fruits.jpg", {160, 120});
    ASSERT_FALSE(image.empty());
    cv::Mat maskImage(120, 160, CV_8U, cv::Scalar(255));
    cv::circle(maskImage, {70, 60}, 30, cv::Scalar(0), cv::FILLED);
    auto mask = maskTexture(maskImage);
    auto output = rgbaTexture({160, 120});
    MVRecomposeProcessor p(MVMMTexture::makeWithImage(image), mask, output);
    MVPassthroughProcessor shown(output, rgbaTexture({160, 120}));

    struct Case {
        const char* name;
        cv::Size screen;
        cv::Rect2d rect;
        double tolerance;
    };
    const Case cases[] = {
        {"one to one", {100, 70}, {30, 20, 100, 70}, 0},
        {"zoomed in at a fractional offset", {150, 100}, {40.5, 30.25, 60, 40}, 1},
        {"zoomed out", {59, 44}, {0, 0, 160, 120}, 1},
        {"past the edges", {90, 80}, {-20, -10, 180, 160}, 1},
    };
    const auto draw = [](cv::Size size, const std::function<void()>& block) {
        auto screen = rgbaTexture(size);
        screen->clearWithColor({0.2f, 0.4f, 0.6f, 1});
        MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(block);
        return screen->image();
    };
    const MVVector4 marker{0.5f, 0, 0.25f, 1};
    const auto check = [&](const std::string& when) {
        output->clearWithColor(marker);
        const cv::Mat untouched = output->image();
        std::vector<cv::Mat> onScreen;
        for (const Case& c : cases)
            onScreen.push_back(draw(c.screen, [&] { p.processToFramebufferWithSize(cv::Size2d(c.screen), c.rect); }));
        EXPECT_EQ(difference(output->image(), untouched).max, 0) << when;
        p.process();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const cv::Mat expected =
                draw(c.screen, [&] { shown.processToFramebufferWithSize(cv::Size2d(c.screen), c.rect); });
            const Difference d = difference(onScreen[i], expected);
            EXPECT_LE(d.max, c.tolerance) << when << ", " << c.name;
        }
    };
    p.setColsToDecimate(31);
    p.setRowsToDecimate(17);
    check("31 columns and 17 rows");
    p.setColsToDecimate(32);
    check("a column more");
    p.setRowsToDecimate(0);
    check("no rows");
    cv::Mat repainted(120, 160, CV_8U, cv::Scalar(255));
    repainted.colRange(100, 150).setTo(0);
    const std::vector<float> before = p.decimationOrderForDimension(0);
    mask->load(repainted);
    check("a repainted mask");
    EXPECT_NE(p.decimationOrderForDimension(0), before);
    p.setColsToDecimate(0);
    check("no lines removed");
}

TEST_F(MVRecomposeTest, FloatMasksWeighAsByteMasks) {
    cv::Mat bytes(40, 50, CV_8U, cv::Scalar(255));
    bytes.rowRange(10, 25).setTo(0);
    cv::Mat floats;
    bytes.convertTo(floats, CV_32F, 1 / 255.0);
    MVRecomposeProcessor a(rgbaTexture({50, 40}), maskTexture(bytes), rgbaTexture({50, 40}));
    MVRecomposeProcessor b(rgbaTexture({50, 40}), MVTexture::textureWithImage(floats), rgbaTexture({50, 40}));
    const std::vector<float> wa = a.calculateMaskFrequenciesForDimension(1),
                             wb = b.calculateMaskFrequenciesForDimension(1);
    ASSERT_EQ(wa.size(), wb.size());
    for (std::size_t i = 0; i < wa.size(); ++i) EXPECT_NEAR(wa[i], wb[i], 1e-3) << i;
}

}  // namespace
