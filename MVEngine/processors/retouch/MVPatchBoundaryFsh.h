#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// 1 on the texels of the region where the mask's red channel exceeds "threshold" that touch a
// texel outside it (or the texture's edge), 0 everywhere else.
MV_SHADER_HOLDER(MVPatchBoundaryFsh, sourceTexture, threshold);
