#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The smoothed halvings of MVSmoothPyramidFsh in four bilinear taps: for pyramids whose levels halve
// their sources; "texelStep" is one texel of the pyramid's input.
MV_SHADER_HOLDER(MVHalvingPyramidFsh, sourceTexture, texelStep);
