#pragma once

#include "MVEngine/processors/filters/MVPyramidProcessor.h"

// A pyramid whose every level is a smoothed sample of the one before, with taps one texel of the
// input apart at every level: smooth downsampling, and smooth upsampling chains (outputs growing
// in size).
class MVSmoothPyramidProcessor : public MVPyramidProcessor {
    PF_CLASS(MVSmoothPyramidProcessor, MVPyramidProcessor)

public:
    MVSmoothPyramidProcessor(std::shared_ptr<MVTexture> input, Textures outputs);
};
