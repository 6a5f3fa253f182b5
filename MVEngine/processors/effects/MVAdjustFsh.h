#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The adjust pass: sharpening and local details from the derived textures, black and white point,
// the details and tone tables, the colour matrix and split toning, in that order. The variant that
// reads the tone table at the input's own levels reads "toneLevelPairs" instead of "toneLUT".
MV_SHADER_HOLDER(MVAdjustFsh, sourceTexture, lowResolutionSourceTexture, detailsTexture, toneLUT, toneLevelPairs,
                 detailsLUT, colorGradientTexture, detailsBoost, sharpen, tonalTransform, blackPoint, whitePoint);
