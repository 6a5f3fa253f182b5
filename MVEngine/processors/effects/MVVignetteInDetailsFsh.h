#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The red channel of "sourceTexture" (the film looks' details) beside the vignette mask of
// "vignettingTexture" in green.
MV_SHADER_HOLDER(MVVignetteInDetailsFsh, sourceTexture, vignettingTexture);
