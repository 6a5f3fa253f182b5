#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// A radial, linear, mirror or constant mask from uniforms alone; "sourceTexture" gives only its
// alpha.
MV_SHADER_HOLDER(MVDualMaskFsh, sourceTexture, aspectRatioCorrection, maskType, center, shift, spread, normal, invert);
