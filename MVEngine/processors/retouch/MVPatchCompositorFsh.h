#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The source plus the membrane, blended over the target by the mask and "sourceOpacity".
MV_SHADER_HOLDER(MVPatchCompositorFsh, sourceTexture, targetTexture, membraneTexture, maskTexture, sourceOpacity);
