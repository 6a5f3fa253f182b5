#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Converts the colour of "sourceTexture" into the representation "mode" names.
MV_SHADER_HOLDER(MVColorConversionProcessorFsh, sourceTexture, mode);
