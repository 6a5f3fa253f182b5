#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The passthrough vertex shader that also hands on the coordinates of the four neighbouring
// texels, "texelOffset" apart.
MV_SHADER_HOLDER(MVPatchBoundaryVsh, position, texcoord, modelview, projection, texture, texelOffset);
