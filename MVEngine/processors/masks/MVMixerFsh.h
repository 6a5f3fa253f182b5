#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"

// Blends "frontTexture" over "sourceTexture" (the back) with "blendMode", weighted by "opacity" and
// the red channel of "maskTexture". Its defines MV_NORMAL_BLEND (the normal mode only) and
// MV_UNIFORM_MASK (a mask of one colour, whose red channel is "maskValue") leave out what they make
// constant.
MV_SHADER_HOLDER_WITH_LIBRARY(MVMixerFsh, MVBlendModeShaderLibrary, sourceTexture, frontTexture, maskTexture, blendMode,
                              opacity, maskValue, frontMatrix, maskMatrix);
