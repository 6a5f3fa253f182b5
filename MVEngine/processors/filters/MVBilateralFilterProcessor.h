#pragma once

#include "MVEngine/processors/framework/MVSeparableImageProcessor.h"

// An edge-preserving smoothing filter: every iteration is a bilateral pass along x, then along y,
// over nine taps weighed by distance and by how far their colour lies from the input's colour at
// the pixel (the input is at hand to every pass as "originalTexture"). Each output takes the image
// after its own count of iterations.
class MVBilateralFilterProcessor : public MVSeparableImageProcessor {
    PF_CLASS(MVBilateralFilterProcessor, MVSeparableImageProcessor)

public:
    // The range sigma starts at 0.1; users set their own.
    MVBilateralFilterProcessor(std::shared_ptr<MVTexture> input, Textures outputs);

    // The width of the colour weight on values from 0 to 1 (users take 0.05 to 0.2); kept only as
    // the program's uniform.
    float rangeSigma() const;
    void setRangeSigma(float rangeSigma);
};
