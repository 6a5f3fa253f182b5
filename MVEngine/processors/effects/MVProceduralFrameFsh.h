#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// A band along the image's border with rounded corners, in a flat colour with grain, over the
// image.
MV_SHADER_HOLDER(MVProceduralFrameFsh, sourceTexture, noiseTexture, edge0, edge1, corner, color, noiseAmplitude,
                 noiseChannelMixer, distanceShift);
