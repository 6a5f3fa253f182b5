#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Writes the texel of "sourceTexture" unchanged.
MV_SHADER_HOLDER(MVPassthroughShaderFsh, sourceTexture);
