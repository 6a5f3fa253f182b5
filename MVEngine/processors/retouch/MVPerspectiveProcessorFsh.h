#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Samples the input where the tilted, turned and lens-bent image plane shows it at each output
// point: "perspective" from centred output to centred input coordinates, then the radial
// "distortion" scaled back by "distortionScaleCompensation" so that the corners stay in place.
MV_SHADER_HOLDER(MVPerspectiveProcessorFsh, sourceTexture, perspective, aspectFactor, distortionScaleCompensation,
                 distortion);
