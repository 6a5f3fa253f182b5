#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Mixes "firstTexture" and "secondTexture" by the red channel of "sourceTexture", the mask.
MV_SHADER_HOLDER(MVMaskedArithmeticFsh, firstTexture, secondTexture, sourceTexture);
