#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places each vertex and hands on its texture coordinate with those of its eight neighbours,
// "texelOffset" apart.
MV_SHADER_HOLDER(MVEdgesMaskVsh, position, texcoord, modelview, projection, texture, texelOffset);
