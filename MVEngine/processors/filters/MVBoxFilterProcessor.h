#pragma once

#include "MVEngine/processors/framework/MVSeparableImageProcessor.h"

// A box filter: every iteration is a mean of five texels along x, then along y (a 5 × 5 box). Each
// output takes the image after its own count of iterations.
class MVBoxFilterProcessor : public MVSeparableImageProcessor {
    PF_CLASS(MVBoxFilterProcessor, MVSeparableImageProcessor)

public:
    MVBoxFilterProcessor(std::shared_ptr<MVTexture> input, Textures outputs);
};
