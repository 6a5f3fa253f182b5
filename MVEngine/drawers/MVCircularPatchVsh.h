#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places each vertex of the circular mesh (in the unit square) with "modelview" and "projection";
// hands on where it samples the source disc (through "sourceModelview", mirrored across the
// disc's vertical axis when "flip" is set), where it lies in the target area (through
// "targetModelview", as the varying vTexcoord) and its membrane colour "color".
MV_SHADER_HOLDER(MVCircularPatchVsh, position, texcoord, color, modelview, sourceModelview, targetModelview, projection,
                 texture, flip);
