#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Combines "sourceTexture" (the first operand) and "secondTexture" by the operation
// "operationType" names (MVArithmeticOperation).
MV_SHADER_HOLDER(MVArithmeticFsh, sourceTexture, secondTexture, operationType);
