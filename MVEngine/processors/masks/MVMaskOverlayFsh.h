#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The image "sourceTexture" with "maskColor" laid over it where "maskTexture" (red) is set.
MV_SHADER_HOLDER(MVMaskOverlayFsh, sourceTexture, maskTexture, maskColor);
