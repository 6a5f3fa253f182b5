#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The mean of five taps of "sourceTexture" along the pass's axis.
MV_SHADER_HOLDER(MVBoxFilterFsh, sourceTexture);
