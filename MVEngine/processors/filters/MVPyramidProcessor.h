#pragma once

#include <cstddef>
#include <limits>

#include "MVEngine/processors/framework/MVIterativeImageProcessor.h"

// An image pyramid: output k is drawn from output k - 1 (output 0 from the input), one output per
// pass, all in one run. Outputs may have any sizes and share one pixel format; levelsForInput()
// makes the usual chain of halvings.
class MVPyramidProcessor : public MVIterativeImageProcessor {
    PF_CLASS(MVPyramidProcessor, MVIterativeImageProcessor)

public:
    // Resamples with the passthrough program.
    MVPyramidProcessor(std::shared_ptr<MVTexture> input, Textures outputs);
    MVPyramidProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                       std::shared_ptr<MVTexture> sourceTexture, Textures outputs);

    // Sets "texelOffset" and "texelScaling" for the pass from its source into its target.
    void iterationStarted(std::uint64_t iteration) override;

    // Redraws only what a change of the input inside this rectangle (input pixels) reaches: in
    // every level the rectangle scaled to it and grown by the reach of the pass's taps (two
    // texels of its source on every side: the taps and their bilinear neighbours), clamped to the
    // level; the rest of every level stays as it was. Equals process() where the input changed
    // only inside the rectangle since the outputs were last drawn. Only the first `levels` outputs
    // are drawn; the deeper ones stay as they were.
    void processInInputRect(const cv::Rect2d& rect, std::size_t levels = std::numeric_limits<std::size_t>::max());

    // Levels of ceil(w / 2^i) × ceil(h / 2^i) for i = 1 ... max(floor(log2(min(w, h))) - 1, 1), in
    // the input's pixel format, largest first; none is smaller than 1 × 1. With `gpuOnly` the levels
    // keep their pixels in GL storage alone (no memory of the CPU is made and cleared for them), for
    // copies that only the GPU draws with.
    static Textures levelsForInput(const std::shared_ptr<MVTexture>& input, bool gpuOnly = false);
    // The sizes of those levels for an input of `size`.
    static std::vector<cv::Size2d> levelSizesForInputSize(cv::Size2d size);
};
