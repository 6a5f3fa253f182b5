#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"
#include "MVEngine/processors/masks/MVDualMaskShapeShaderLibrary.h"

using MVDuoShaderLibraries = MVShaderLibraries<MVBlendModeShaderLibrary, MVDualMaskShapeShaderLibrary>;

// The duo-tone pass: a ramp from the blue colour (darks) to the red colour (lights) by the
// source's luminance, blended over the source with a blend mode, by the opacity and the dual mask
// (read from the rendered mask, or computed from its geometry with MV_DUAL_MASK_IN_SHADER).
MV_SHADER_HOLDER_WITH_LIBRARY(MVDuoFsh, MVDuoShaderLibraries, sourceTexture, dualMaskTexture, blueColor, redColor,
                              blendMode, opacity);
