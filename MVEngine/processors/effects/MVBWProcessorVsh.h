#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The passthrough placement, plus the grain coordinate: the texture coordinate times
// "grainScaling".
MV_SHADER_HOLDER(MVBWProcessorVsh, position, texcoord, modelview, projection, texture, grainScaling);
