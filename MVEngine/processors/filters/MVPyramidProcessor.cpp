/*
 * Draws a chain of textures in which each pass after the first reads what the one before wrote, so
 * order matters. The sampling uniforms of a pass follow from the sizes of its source and target
 * and from the source's filters. A run covers either whole levels or only the area that a changed
 * input rectangle reaches, carried from pass to pass in the pixels of each level. Static helpers
 * compute the sizes of a halving chain and create its textures.
 */
#include "MVEngine/processors/filters/MVPyramidProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVPyramidProcessorVsh.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"

MVPyramidProcessor::MVPyramidProcessor(std::shared_ptr<MVTexture> input, Textures outputs)
    : MVPyramidProcessor(MVPyramidProcessorVsh::source(), MVPassthroughShaderFsh::source(), std::move(input),
                         std::move(outputs)) {}

MVPyramidProcessor::MVPyramidProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                       std::shared_ptr<MVTexture> sourceTexture, Textures outputs)
    : MVIterativeImageProcessor(vertexSource, fragmentSource, std::move(sourceTexture), std::move(outputs)) {
    std::vector<std::size_t> counts(outputTextures().size());
    // Cumulative pass counts: three outputs get 1, 2 and 3, so output i is finished after i + 1
    // passes.
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = i + 1;
    setIterationsPerOutput(counts);
}

void MVPyramidProcessor::iterationStarted(std::uint64_t iteration) {
    const std::shared_ptr<MVTexture>& source = iteration == 0 ? inputTexture() : outputTextures()[iteration - 1];
    cv::Size2d s = source->size();
    cv::Size2d t = outputTextures()[iteration]->size();
    // Both sides have to shrink for the minifying filter to count; a target smaller in one
    // direction only goes by the magnifying one.
    bool smaller = t.width < s.width && t.height < s.height;
    MVTextureInterpolation filter = smaller ? source->minFilterInterpolation() : source->magFilterInterpolation();

    MVVector2 offset{0, 0};
    MVVector2 scaling{1, 1};
    if (filter == MVTextureInterpolationNearest) {
        // In a halving, a target pixel's centre falls on the edge between two source texels, where
        // nearest sampling hangs on rounding. Half a texel back settles it: from 8 to 4 texels the
        // scaling is 1, and pixel 1 reads at 2.5 instead of 3, the centre of texel 2.
        offset = {static_cast<float>(-1 / (2 * s.width)), static_cast<float>(-1 / (2 * s.height))};
        if (t.width < s.width)
            scaling = {static_cast<float>(2 * t.width / s.width), static_cast<float>(2 * t.height / s.height)};
        else
            scaling = {static_cast<float>(t.width / (2 * s.width)), static_cast<float>(t.height / (2 * s.height))};
    }
    setObjectForKeyedSubscript(valueWithMVVector2(offset), MVPyramidProcessorVsh::texelOffset());
    setObjectForKeyedSubscript(valueWithMVVector2(scaling), MVPyramidProcessorVsh::texelScaling());
}

void MVPyramidProcessor::processInInputRect(const cv::Rect2d& rect, std::size_t levels) {
    // How far a pass's taps reach into its source around a target pixel's footprint.
    constexpr double kReach = 2;
    const cv::Size2d inputSize = inputTexture()->size();
    cv::Rect2d changed = rect & cv::Rect2d({0, 0}, inputSize);
    if (changed.width <= 0 || changed.height <= 0) return;
    preprocess();
    std::size_t drawn = 0;
    processWithPlacement([&](const std::shared_ptr<MVNextIterationPlacement>& placement) {
        // Returning skips only the drawing; the strategy still steps on to the end of its run.
        if (changed.width <= 0 || changed.height <= 0 || drawn++ >= levels) return;
        const cv::Size2d s = placement->sourceTexture()->size();
        const cv::Size2d t = placement->targetFbo()->size();
        const double sx = t.width / s.width, sy = t.height / s.height;
        // Rounding outward keeps partly touched pixels. For a change from 100 to 110 on a side
        // halved from 1000 to 500, x0 is floor(98 × 0.5) = 49 and x1 is ceil(112 × 0.5) = 56.
        const double x0 = std::max(0.0, std::floor((changed.x - kReach) * sx));
        const double y0 = std::max(0.0, std::floor((changed.y - kReach) * sy));
        const double x1 = std::min(t.width, std::ceil((changed.br().x + kReach) * sx));
        const double y1 = std::min(t.height, std::ceil((changed.br().y + kReach) * sy));
        // What is redrawn here is the change that the next pass finds in its source.
        changed = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
        if (changed.width <= 0 || changed.height <= 0) return;
        drawer()->setSourceTexture(placement->sourceTexture());
        // The same mapping of target pixels onto the source as a whole pass's.
        drawer()->drawRect(changed, placement->targetFbo(),
                           {changed.x / sx, changed.y / sy, changed.width / sx, changed.height / sy});
    });
}

std::vector<cv::Size2d> MVPyramidProcessor::levelSizesForInputSize(cv::Size2d size) {
    // Whole sides of at least one pixel, whatever the texture reports.
    auto w = static_cast<std::uint64_t>(std::max(1.0, size.width));
    auto h = static_cast<std::uint64_t>(std::max(1.0, size.height));
    // A shorter side of 100 has bit width 7 and gets 5 levels; one under 8 gets the minimum of
    // one.
    int levels = std::max(static_cast<int>(std::bit_width(std::min(w, h))) - 2, 1);
    std::vector<cv::Size2d> sizes;
    for (int i = 1; i <= levels; ++i) {
        // Adding divisor - 1 before the integer division rounds up: a side of 5 gives 3 for i = 1
        // and 2 for i = 2.
        std::uint64_t divisor = std::uint64_t{1} << i;
        sizes.emplace_back(static_cast<double>(std::max<std::uint64_t>((w + divisor - 1) / divisor, 1)),
                           static_cast<double>(std::max<std::uint64_t>((h + divisor - 1) / divisor, 1)));
    }
    return sizes;
}

MVPyramidProcessor::Textures MVPyramidProcessor::levelsForInput(const std::shared_ptr<MVTexture>& input, bool gpuOnly) {
    Textures levels;
    for (cv::Size2d size : levelSizesForInputSize(input->size()))
        levels.push_back(gpuOnly ? MVGLTexture::make(size, input->pixelFormat(), true)
                                 : MVTexture::textureWithSize(size, input->pixelFormat(), true));
    return levels;
}
