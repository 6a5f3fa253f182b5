#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Writes "color" (premultiplied).
MV_SHADER_HOLDER(MVGridDrawerFsh, color);
