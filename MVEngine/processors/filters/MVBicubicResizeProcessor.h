#pragma once

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

// Resamples the whole input onto the whole output with a bicubic kernel in one pass. The taps are
// one input texel apart whatever the output's size, so it does not average when it shrinks by
// more than half.
class MVBicubicResizeProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVBicubicResizeProcessor, MVOneShotImageProcessor)

public:
    // Sets "texelStep" to one texel of this input, for the life of the processor.
    MVBicubicResizeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    // Every tap lies on a texel's centre, so the pass samples the input with nearest filtering,
    // which reads the same values for less; the input's sampling parameters are put back after.
    void drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) override;
};
