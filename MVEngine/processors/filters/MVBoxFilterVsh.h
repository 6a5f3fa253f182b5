#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The box filter's vertex stage: texture coordinates of the taps at multiples of "texelOffset".
MV_SHADER_HOLDER(MVBoxFilterVsh, position, texcoord, modelview, projection, texture, texelOffset);
