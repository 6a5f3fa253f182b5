#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// A vignette weight from the texture coordinate and uniforms, with mixed noise added;
// "sourceTexture" gives only its alpha.
MV_SHADER_HOLDER(MVProceduralVignettingFsh, sourceTexture, noiseTexture, spread, corner, transition, noiseAmplitude,
                 noiseChannelMixer, distanceShift);
