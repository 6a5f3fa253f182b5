#pragma once

#include "MVEngine/processors/MVOneShotImageProcessor.h"

// Resamples the whole input onto the whole output with a bicubic kernel in one pass. The taps are
// one input texel apart whatever the output's size, so it does not average when it shrinks by
// more than half.
class MVBicubicResizeProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVBicubicResizeProcessor, MVOneShotImageProcessor)

public:
    // Sets "texelStep" to one texel of this input, for the life of the processor.
    MVBicubicResizeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);
};
