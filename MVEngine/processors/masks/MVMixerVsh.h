#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places the back and hands on its texture coordinate with the front's and mask's homogeneous
// positions under "frontMatrix" and "maskMatrix".
MV_SHADER_HOLDER(MVMixerVsh, position, texcoord, modelview, projection, texture, frontMatrix, maskMatrix);
