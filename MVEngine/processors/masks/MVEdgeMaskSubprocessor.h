#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

// The edge pass of the edges mask: the Sobel edge strength of its input (0 to 1, a unit step of
// colour giving 1), of the luminance into a one-channel output, of each colour channel into a
// four-channel one with the luminance's in alpha.
class MVEdgeMaskSubprocessor : public MVOneShotImageProcessor {
    PF_CLASS(MVEdgeMaskSubprocessor, MVOneShotImageProcessor)

public:
    // The output must have one or four channels (parameter assertion).
    MVEdgeMaskSubprocessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);
};

// The check both edge processors make of their output.
void MVVerifyEdgesMaskOutput(const std::shared_ptr<MVTexture>& output);
