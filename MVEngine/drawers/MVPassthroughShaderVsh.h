#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places each vertex with "modelview" and "projection" and hands on its texture coordinate
// transformed by "texture".
MV_SHADER_HOLDER(MVPassthroughShaderVsh, position, texcoord, modelview, projection, texture);
