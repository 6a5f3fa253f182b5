#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The round brush's fragment stage: "mode" 0 paints, 1 erases directly, 2 indirectly, 3 blends.
MV_SHADER_HOLDER(MVRoundBrushFsh, mode, sourceTexture, opacity, flow, intensity);
