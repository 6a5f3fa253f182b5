#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// A bicubic sample of "sourceTexture" from the 4 × 4 texels around the point, "texelStep" apart.
MV_SHADER_HOLDER(MVBicubicResizeFsh, sourceTexture, texelStep);
