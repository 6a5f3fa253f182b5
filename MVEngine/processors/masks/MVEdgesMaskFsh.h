#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The Sobel edge strength of "sourceTexture": of its luminance in one channel ("edgesMode" 0), or
// of each colour channel with the luminance's in alpha ("edgesMode" 1).
MV_SHADER_HOLDER(MVEdgesMaskFsh, sourceTexture, edgesMode);
