#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places each grid point of the unit square with "modelview" and "projection", moved by its
// displacement read from "meshTexture" and scaled by "meshDisplacementScale"; hands on the grid
// point transformed by "texture" as the varying vTexcoord, which the fragment shaders used with
// it read.
MV_SHADER_HOLDER(MVMeshDrawerVsh, position, texcoord, modelview, projection, texture, meshDisplacementScale,
                 meshTexture);
