#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Two smoothed halvings of MVHalvingPyramidFsh in one pass of nine bilinear taps: for pyramids whose
// first level quarters the sides of their input; "texelStep" is one texel of the pyramid's input.
MV_SHADER_HOLDER(MVQuarteringPyramidFsh, sourceTexture, texelStep);
