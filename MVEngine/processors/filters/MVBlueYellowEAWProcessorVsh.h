#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places each vertex and hands on its texture coordinate and the step to the next texel.
MV_SHADER_HOLDER(MVBlueYellowEAWProcessorVsh, position, texcoord, modelview, projection, texture, texelOffset);
