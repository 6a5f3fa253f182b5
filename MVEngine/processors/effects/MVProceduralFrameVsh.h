#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The passthrough vertex shader that also hands on the grain's coordinate.
MV_SHADER_HOLDER(MVProceduralFrameVsh, position, texcoord, modelview, projection, texture, grainScaling, grainOffset);
