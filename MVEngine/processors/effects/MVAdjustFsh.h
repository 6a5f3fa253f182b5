#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The adjust pass: sharpening and local details from the derived textures, black and white point,
// the details and tone tables, the colour matrix and split toning, in that order.
MV_SHADER_HOLDER(MVAdjustFsh, sourceTexture, lowResolutionSourceTexture, detailsTexture, toneLUT, detailsLUT,
                 colorGradientTexture, detailsBoost, sharpen, tonalTransform, blackPoint, whitePoint);
