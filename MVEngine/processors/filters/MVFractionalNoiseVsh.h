#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places each vertex and hands on its texture coordinate.
MV_SHADER_HOLDER(MVFractionalNoiseVsh, position, texcoord, modelview, projection, texture);
