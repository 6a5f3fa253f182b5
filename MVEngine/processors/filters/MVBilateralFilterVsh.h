#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The bilateral filter's vertex stage: texture coordinates of the taps at multiples of
// "texelOffset".
MV_SHADER_HOLDER(MVBilateralFilterVsh, position, texcoord, modelview, projection, texture, texelOffset);
