#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Grey multiscale noise from the pixel's position and "seed", "density" and "directionality";
// "sourceTexture" gives only its alpha.
MV_SHADER_HOLDER(MVMultiscaleNoiseFsh, sourceTexture, seed, density, directionality);
