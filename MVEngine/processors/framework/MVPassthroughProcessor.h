#pragma once

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

// Copies its input onto its output with the passthrough program, scaled when the sizes differ.
// It has no input model.
class MVPassthroughProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVPassthroughProcessor, MVOneShotImageProcessor)

public:
    MVPassthroughProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);
};
