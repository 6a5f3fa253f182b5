#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"

// Blends "frontTexture" over "sourceTexture" (the back) with "blendMode", weighted by "opacity" and
// the red channel of "maskTexture".
MV_SHADER_HOLDER_WITH_LIBRARY(MVMixerFsh, MVBlendModeShaderLibrary, sourceTexture, frontTexture, maskTexture, blendMode,
                              opacity, frontMatrix, maskMatrix);
