#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"

// The duo-tone pass: a ramp from the blue colour (darks) to the red colour (lights) by the
// source's luminance, blended over the source with a blend mode, by the opacity and the dual mask.
MV_SHADER_HOLDER_WITH_LIBRARY(MVDuoFsh, MVBlendModeShaderLibrary, sourceTexture, dualMaskTexture, blueColor, redColor,
                              blendMode, opacity);
