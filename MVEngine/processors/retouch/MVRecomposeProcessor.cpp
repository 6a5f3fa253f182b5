/*
 * Shrinks an image by taking out whole columns and rows, chosen at random with a bias towards
 * lines the mask covers most, and centres what is left in an output of the input's size. The mask
 * gives each line a weight, and weighted sampling turns the weights into a removal order per
 * dimension, kept until the mask's generation ID changes. Both ways of drawing refresh these
 * orders first and take the removed lines from their front. One moves runs of kept lines in two
 * passes, columns into an auxiliary texture and then rows into the output; the other draws to a
 * framebuffer in one pass through two lookup textures.
 */
#include "MVEngine/processors/retouch/MVRecomposeProcessor.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <unordered_set>

#include "MVEngine/drawers/MVMultiRectDrawer.h"
#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVEngine/processors/retouch/MVInverseTransformSampler.h"
#include "MVEngine/processors/retouch/MVRecomposeScreenFsh.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRandom.h"
#include "MVKit/MVVector.h"

namespace {

// The line weights are smoothed over this many lines (Gaussian sigma) and sharpened by this power.
constexpr double kProfileSigma = 21;
constexpr float kWeightExponent = 1.8f;
// Every order starts from this seed, so that a mask always gives the same order.
constexpr std::uint64_t kOrderSeed = 100;

}  // namespace

MVRecomposeProcessor::MVRecomposeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                           std::shared_ptr<MVTexture> output) {
    MVParameterAssert(input);
    MVParameterAssert(mask);
    MVParameterAssert(output);
    // Target rectangles are computed in input pixels, so the output must have the same pixel grid.
    MVParameterAssert(input->size() == output->size(), "Input size must be equal to output size");
    // The mask may be smaller because its line profile is stretched to the input's line count
    // before weights are made.
    MVParameterAssert(input->size().width >= mask->size().width && input->size().height >= mask->size().height,
                      "Input size must be greater or equal to mask size");
    input_ = std::move(input);
    mask_ = std::move(mask);
    output_ = std::move(output);
    drawer_ = MVMultiRectDrawer::drawerWithProgram(
        MVProgram::programWithSources(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source()), input_);
    auxiliary_ = MVTexture::textureWithPropertiesOf(*output_);
    outputFbo_ = MVFboPool::currentPool()->fboWithTexture(output_);
    auxiliaryFbo_ = MVFboPool::currentPool()->fboWithTexture(auxiliary_);
    samplerFactory_ = std::make_shared<MVInverseTransformSamplerFactory>();
}

// The order ranks every row, and this count only says how long a prefix of it to remove. Changing
// it therefore needs no new order, and a larger count removes the same rows as a smaller one plus
// some more.
void MVRecomposeProcessor::setRowsToDecimate(std::uint64_t rowsToDecimate) {
    // A count of the whole height would leave no row to draw.
    MVParameterAssert(static_cast<double>(rowsToDecimate) < input_->size().height);
    rowsToDecimate_ = rowsToDecimate;
}

void MVRecomposeProcessor::setColsToDecimate(std::uint64_t colsToDecimate) {
    MVParameterAssert(static_cast<double>(colsToDecimate) < input_->size().width);
    colsToDecimate_ = colsToDecimate;
}

// The factory is consulted only while orders are being calculated, so it takes effect at the next
// calculation: the first draw or one after the mask has changed.
void MVRecomposeProcessor::setSamplerFactory(std::shared_ptr<MVDistributionSamplerFactory> factory) {
    MVParameterAssert(factory);
    samplerFactory_ = std::move(factory);
}

// Where the kept lines land, in output pixels. With an odd count the spare empty line falls on the
// right or bottom: width 101 with 5 columns removed gives x = 2 and width 96, leaving 2 empty
// columns on the left and 3 on the right. The x and y must agree with the offset from
// keptLinesForDimension.
cv::Rect2d MVRecomposeProcessor::recomposedRect() const {
    const cv::Size2d size = input_->size();
    return {std::floor(colsToDecimate_ / 2.0), std::floor(rowsToDecimate_ / 2.0),
            size.width - static_cast<double>(colsToDecimate_), size.height - static_cast<double>(rowsToDecimate_)};
}

// --- Drawing.

void MVRecomposeProcessor::process() {
    updateDecimationOrderIfNeeded();

    updateRectsForLinesToDecimateInDimension(0);
    // The kept block does not reach the borders once lines are removed, so the clear is what makes
    // the margins transparent.
    auxiliaryFbo_->clearWithColor({0, 0, 0, 0});
    // An earlier run leaves the drawer reading auxiliary_, so the source has to be set again for
    // the first pass.
    drawer_->setSourceTexture(input_);
    drawer_->drawRotatedRects(targetRects_, auxiliaryFbo_, sourceRects_);

    updateRectsForLinesToDecimateInDimension(1);
    outputFbo_->clearWithColor({0, 0, 0, 0});
    drawer_->setSourceTexture(auxiliary_);
    drawer_->drawRotatedRects(targetRects_, outputFbo_, sourceRects_);
}

void MVRecomposeProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // Written as a negation so that a NaN extent returns here too, before any order or map is
    // computed.
    if (!(outputRect.width > 0 && outputRect.height > 0)) return;
    updateDecimationOrderIfNeeded();
    // Must come before the screen processor is created, which is handed both map textures at that
    // point.
    updateScreenMapsIfNeeded();
    if (!screenProcessor_) {
        screenProcessor_ = std::make_shared<MVOneShotImageProcessor>(
            MVPassthroughShaderVsh::source(), MVRecomposeScreenFsh::source(), input_,
            MVGPUImageProcessor::UniformToTexture{{MVRecomposeScreenFsh::columnMap(), columnMap_},
                                                  {MVRecomposeScreenFsh::rowMap(), rowMap_}},
            output_);
        const cv::Size2d inputSize = input_->size();
        screenProcessor_->setObjectForKeyedSubscript(
            valueWithMVVector2({static_cast<float>(inputSize.width), static_cast<float>(inputSize.height)}),
            MVRecomposeScreenFsh::size());
    }
    // The pass reads whole texels at their centres.
    input_->executeAndPreserveParameters([&] {
        input_->setMinFilterInterpolation(MVTextureInterpolationNearest);
        input_->setMagFilterInterpolation(MVTextureInterpolationNearest);
        screenProcessor_->processToFramebufferWithSize(size, outputRect);
    });
}

// Returns the surviving line indices in ascending order and sets the offset at which the first of
// them is placed. Needs current orders: with an empty order nothing counts as removed and every
// line is kept.
std::vector<std::size_t> MVRecomposeProcessor::keptLinesForDimension(int d, std::size_t* offset) const {
    const std::vector<float>& order = decimationOrderForDimension(d);
    const auto lines = static_cast<std::size_t>(reducedInputSizeForDecimationDimension(d));
    const std::size_t removed = std::min<std::size_t>(linesToDecimateForDimension(d), order.size());
    std::vector<bool> isRemoved(lines, false);
    for (std::size_t i = 0; i < removed; ++i) isRemoved[static_cast<std::size_t>(order[i])] = true;
    *offset = removed / 2;
    std::vector<std::size_t> kept;
    kept.reserve(lines - removed);
    for (std::size_t i = 0; i < lines; ++i)
        if (!isRemoved[i]) kept.push_back(i);
    return kept;
}

void MVRecomposeProcessor::updateRectsForLinesToDecimateInDimension(int d) {
    std::size_t offset = 0;
    const std::vector<std::size_t> kept = keptLinesForDimension(d, &offset);
    sourceRects_.clear();
    targetRects_.clear();
    // Kept lines that follow each other in the input also follow each other in the output: each
    // such run is drawn as one rectangle, the same pixels as one rectangle per line, without
    // thousands of one-pixel-thin quads.
    std::size_t runStart = 0;
    for (std::size_t k = 1; k <= kept.size(); ++k) {
        if (k < kept.size() && kept[k] == kept[k - 1] + 1) continue;
        const auto count = static_cast<double>(k - runStart);
        sourceRects_.push_back(lineRun(static_cast<double>(kept[runStart]), count, d));
        targetRects_.push_back(lineRun(static_cast<double>(runStart + offset), count, d));
        runStart = k;
    }
}

cv::Mat MVRecomposeProcessor::screenMapForDimension(int d) const {
    std::size_t offset = 0;
    const std::vector<std::size_t> kept = keptLinesForDimension(d, &offset);
    const int lines = static_cast<int>(reducedInputSizeForDecimationDimension(d));
    // Inverts the placement: for an output line, the centre of the input line shown there, or -1
    // in the empty margins. With 6 lines and 2 and 5 removed, the centres are -1, 0.5, 1.5, 3.5,
    // 4.5, -1.
    auto centre = [&](int i) {
        const auto k = static_cast<std::size_t>(i);
        return k >= offset && k - offset < kept.size() ? static_cast<float>(kept[k - offset]) + 0.5f : -1.0f;
    };
    cv::Mat map(1, lines, CV_32FC2);
    // Each entry pairs a line's centre with its successor's, as neighbours in the output may be
    // far apart in the input. The last line has no successor and is paired with itself.
    for (int i = 0; i < lines; ++i) map.at<cv::Vec2f>(0, i) = {centre(i), centre(std::min(i + 1, lines - 1))};
    return map;
}

void MVRecomposeProcessor::updateScreenMapsIfNeeded() {
    // Compared once before the loop and recorded after it, so that a new order rebuilds both maps
    // and not just the first.
    const bool ordersChanged = mappedOrdersVersion_ != ordersVersion_;
    for (int d : {0, 1}) {
        std::shared_ptr<MVTexture>& map = d == 0 ? columnMap_ : rowMap_;
        const std::uint64_t count = linesToDecimateForDimension(d);
        if (map && !ordersChanged && mappedCounts_[d] == count) continue;
        const cv::Mat values = screenMapForDimension(d);
        if (map) {
            // The screen processor received this texture object when it was created, so new values
            // go into the same object instead of a replacement.
            map->load(values);
        } else {
            // Written through GL, so that a new table never waits for the frame that read the last.
            map = MVGLTexture::makeWithImage(values);
            map->setMinFilterInterpolation(MVTextureInterpolationNearest);
            map->setMagFilterInterpolation(MVTextureInterpolationNearest);
        }
        mappedCounts_[d] = count;
    }
    mappedOrdersVersion_ = ordersVersion_;
}

// A strip of `count` lines across the full extent of the other dimension, in input pixels.
std::shared_ptr<MVRotatedRect> MVRecomposeProcessor::lineRun(double first, double count, int d) const {
    const cv::Size2d size = input_->size();
    return d == 0 ? MVRotatedRect::rect(pf::Rect::make(first, 0, count, size.height))
                  : MVRotatedRect::rect(pf::Rect::make(0, first, size.width, count));
}

std::shared_ptr<MVRotatedRect> MVRecomposeProcessor::sourceRectForIndex(double index, int d) const {
    return lineRun(index, 1, d);
}

std::shared_ptr<MVRotatedRect> MVRecomposeProcessor::targetRectForIndex(double index, int d) const {
    return sourceRectForIndex(index, d);
}

// Dimension 0 means columns and 1 means rows in every method that takes `d`.
const std::vector<float>& MVRecomposeProcessor::decimationOrderForDimension(int d) const {
    return d == 0 ? colsDecimationOrder_ : rowsDecimationOrder_;
}

std::uint64_t MVRecomposeProcessor::linesToDecimateForDimension(int d) const {
    return d == 0 ? colsToDecimate_ : rowsToDecimate_;
}

// The full extent of the input along `d`; the lines taken out are not subtracted.
double MVRecomposeProcessor::reducedInputSizeForDecimationDimension(int d) const {
    return d == 0 ? input_->size().width : input_->size().height;
}

// --- Orders.

void MVRecomposeProcessor::updateDecimationOrderIfNeeded() {
    const std::string generation = mask_->generationID();
    if (hasOrders_ && generation == maskTextureGenerationID_) return;
    rowsDecimationOrder_ = calculateDecimationOrderForDimension(1);
    colsDecimationOrder_ = calculateDecimationOrderForDimension(0);
    maskTextureGenerationID_ = generation;
    hasOrders_ = true;
    // Tells updateScreenMapsIfNeeded that its tables are stale even when the line counts stay the
    // same.
    ++ordersVersion_;
}

cv::Mat MVRecomposeProcessor::reducedSumOfMaskForDimension(int d) const {
    cv::Mat values;
    mask_->mappedImageForReading([&](const cv::Mat& image, bool) { MVConvertMat(image, &values, CV_32FC1); });
    // Unsigned normalised masks arrive divided by 255, float masks as stored: full is 1 either way.
    cv::Mat sums;
    // Columns collapse into a single row of sums, rows into a single column, so later steps index
    // the profile differently for each dimension.
    cv::reduce(values, sums, d == 0 ? 0 : 1, cv::REDUCE_SUM, CV_32F);
    const double length = d == 0 ? values.rows : values.cols;
    // Measures how much of a line is unmasked: in a mask 100 pixels high, a column with 30 full
    // pixels gives 70.
    return length - sums;
}

std::vector<float> MVRecomposeProcessor::calculateMaskFrequenciesForDimension(int d) const {
    cv::Mat profile = reducedSumOfMaskForDimension(d);
    // The profile is one pixel thick, so the blur acts only along it. It runs before the resize,
    // which means the sigma counts mask lines, not input lines.
    cv::GaussianBlur(profile, profile, cv::Size(0, 0), kProfileSigma, kProfileSigma);
    const int lines = static_cast<int>(reducedInputSizeForDecimationDimension(d));
    cv::resize(profile, profile, d == 0 ? cv::Size(lines, 1) : cv::Size(1, lines), 0, 0, cv::INTER_LINEAR);
    double largest = 0;
    cv::minMaxLoc(profile, nullptr, &largest);
    // The added 1 keeps g above the largest value, so even the least masked line gets a positive
    // weight and can be drawn in the end.
    const auto g = static_cast<float>(largest + 1);
    std::vector<float> weights(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        const float v = profile.at<float>(d == 0 ? 0 : i, d == 0 ? i : 0);
        // The less of a line is unmasked, the larger its weight. With g = 100, v = 0 gives 100, v
        // = 50 about 28.7 and v = 99 about 0.025.
        weights[static_cast<std::size_t>(i)] = g * std::pow((g - v) / g, kWeightExponent);
    }
    return weights;
}

std::vector<float> MVRecomposeProcessor::calculateDecimationOrderForDimension(int d) const {
    std::vector<float> frequencies = calculateMaskFrequenciesForDimension(d);
    return calculateDecimationOrderForDimension(d, frequencies);
}

// Ranks every line once by repeated weighted draws. A round asks for as many samples as are
// missing, drops repeats and sets the weight of each accepted line to 0, so `frequencies` is used
// up. For 4 lines, samples 2, 0, 2, 1 add 2, 0, 1, and the next round can only add 3. Each round
// must return at least one sample for the loop to end.
std::vector<float> MVRecomposeProcessor::calculateDecimationOrderForDimension(int d,
                                                                              std::vector<float>& frequencies) const {
    // Created once outside the loop: a new generator per round would restart the same sequence.
    auto random = MVRandom::randomWithSeed(kOrderSeed);
    const auto lines = static_cast<std::size_t>(reducedInputSizeForDecimationDimension(d));
    std::vector<float> order;
    order.reserve(lines);
    while (order.size() < lines) {
        auto sampler = samplerFactory_->samplerWithFrequencies(frequencies, random);
        for (float index : uniqueSamples(sampler->sample(lines - order.size()))) {
            // Another sampling scheme might hand back a line that is not open any more.
            MVAssert(
                index >= 0 && index < static_cast<float>(lines) && frequencies[static_cast<std::size_t>(index)] > 0,
                "Sampler returned line %g, which is not open", static_cast<double>(index));
            order.push_back(index);
            frequencies[static_cast<std::size_t>(index)] = 0;
        }
    }
    return order;
}

// Keeps the first occurrence of each sample and the order of drawing, since that order becomes the
// removal order. A repeat left in the batch would fail the caller's assertion, its weight being 0
// by then.
std::vector<float> MVRecomposeProcessor::uniqueSamples(const std::vector<float>& samples) {
    std::vector<float> unique;
    std::unordered_set<float> seen;
    for (float s : samples)
        if (seen.insert(s).second) unique.push_back(s);
    return unique;
}
