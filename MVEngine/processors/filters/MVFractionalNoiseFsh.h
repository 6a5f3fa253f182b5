#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Grey fractional Brownian noise from the pixel's position, the three seeds and "amplitude";
// "sourceTexture" gives only its alpha.
MV_SHADER_HOLDER(MVFractionalNoiseFsh, sourceTexture, amplitude, horizontalSeed, verticalSeed, velocitySeed);
