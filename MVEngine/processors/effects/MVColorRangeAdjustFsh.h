#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVDualMaskShapeShaderLibrary.h"

// The colour-range pass: hue, saturation, exposure (the tonal transform) and local contrast (the
// equalised details) applied to the pixels near the range colour inside the dual mask; or, in
// mode 2, the region painted over in the mask colour.
MV_SHADER_HOLDER_WITH_LIBRARY(MVColorRangeAdjustFsh, MVDualMaskShapeShaderLibrary, sourceTexture, dualMaskTexture,
                              detailsTexture, detailsBoost, mode, rangeColor, edge0, tonalTransform, maskColor,
                              disableRangeAttenuation);
