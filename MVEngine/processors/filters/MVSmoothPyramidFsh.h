#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// A smoothed sample of "sourceTexture": a binomial 3 × 3 kernel whose taps lie "texelStep" apart.
MV_SHADER_HOLDER(MVSmoothPyramidFsh, sourceTexture, texelStep);
