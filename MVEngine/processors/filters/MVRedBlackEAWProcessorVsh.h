#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places each vertex and hands on its texture coordinate, the step to the next input texel and the
// output position on the input's grid ("texelScaling").
MV_SHADER_HOLDER(MVRedBlackEAWProcessorVsh, position, texcoord, modelview, projection, texture, texelOffset,
                 texelScaling);
