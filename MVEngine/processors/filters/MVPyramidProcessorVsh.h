#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The pyramid's vertex stage: the drawing frame's placement, with the texture coordinate scaled
// by "texelScaling" and moved by "texelOffset" (both two floats).
MV_SHADER_HOLDER(MVPyramidProcessorVsh, position, texcoord, modelview, projection, texture, texelOffset, texelScaling);
