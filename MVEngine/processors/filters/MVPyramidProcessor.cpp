#include "MVEngine/processors/filters/MVPyramidProcessor.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVPyramidProcessorVsh.h"

MVPyramidProcessor::MVPyramidProcessor(std::shared_ptr<MVTexture> input, Textures outputs)
    : MVPyramidProcessor(MVPyramidProcessorVsh::source(), MVPassthroughShaderFsh::source(), std::move(input),
                         std::move(outputs)) {}

MVPyramidProcessor::MVPyramidProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                       std::shared_ptr<MVTexture> sourceTexture, Textures outputs)
    : MVIterativeImageProcessor(vertexSource, fragmentSource, std::move(sourceTexture), std::move(outputs)) {
    std::vector<std::size_t> counts(outputTextures().size());
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = i + 1;
    setIterationsPerOutput(counts);
}

void MVPyramidProcessor::iterationStarted(std::uint64_t iteration) {
    const std::shared_ptr<MVTexture>& source = iteration == 0 ? inputTexture() : outputTextures()[iteration - 1];
    cv::Size2d s = source->size();
    cv::Size2d t = outputTextures()[iteration]->size();
    bool smaller = t.width < s.width && t.height < s.height;
    MVTextureInterpolation filter = smaller ? source->minFilterInterpolation() : source->magFilterInterpolation();

    MVVector2 offset{0, 0};
    MVVector2 scaling{1, 1};
    if (filter == MVTextureInterpolationNearest) {
        offset = {static_cast<float>(-1 / (2 * s.width)), static_cast<float>(-1 / (2 * s.height))};
        if (t.width < s.width)
            scaling = {static_cast<float>(2 * t.width / s.width), static_cast<float>(2 * t.height / s.height)};
        else
            scaling = {static_cast<float>(t.width / (2 * s.width)), static_cast<float>(t.height / (2 * s.height))};
    }
    setObjectForKeyedSubscript(valueWithMVVector2(offset), MVPyramidProcessorVsh::texelOffset());
    setObjectForKeyedSubscript(valueWithMVVector2(scaling), MVPyramidProcessorVsh::texelScaling());
}

namespace {

std::vector<cv::Size2d> levelSizesForInputSize(cv::Size2d size) {
    // Whole sides of at least one pixel, whatever the texture reports.
    auto w = static_cast<std::uint64_t>(std::max(1.0, size.width));
    auto h = static_cast<std::uint64_t>(std::max(1.0, size.height));
    int levels = std::max(static_cast<int>(std::bit_width(std::min(w, h))) - 2, 1);
    std::vector<cv::Size2d> sizes;
    for (int i = 1; i <= levels; ++i) {
        std::uint64_t divisor = std::uint64_t{1} << i;
        sizes.emplace_back(static_cast<double>(std::max<std::uint64_t>((w + divisor - 1) / divisor, 1)),
                           static_cast<double>(std::max<std::uint64_t>((h + divisor - 1) / divisor, 1)));
    }
    return sizes;
}

}  // namespace

MVPyramidProcessor::Textures MVPyramidProcessor::levelsForInput(const std::shared_ptr<MVTexture>& input) {
    Textures levels;
    for (cv::Size2d size : levelSizesForInputSize(input->size()))
        levels.push_back(MVTexture::textureWithSize(size, input->pixelFormat(), true));
    return levels;
}
