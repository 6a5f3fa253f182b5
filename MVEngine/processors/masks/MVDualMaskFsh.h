#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVDualMaskShapeShaderLibrary.h"

// A radial, linear, mirror or constant mask from uniforms alone; "sourceTexture" gives only its
// alpha. The shapes are MVDualMaskShapeShaderLibrary's.
MV_SHADER_HOLDER_WITH_LIBRARY(MVDualMaskFsh, MVDualMaskShapeShaderLibrary, sourceTexture, aspectRatioCorrection,
                              maskType, center, shift, spread, normal, invert);
