#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The texture brush's fragment stage: the tip's colour (premultiplied here when "premultiplied" is
// false) times the paint value, flow and opacity; a one-channel target takes the tip's coverage.
MV_SHADER_HOLDER(MVTextureBrushFsh, premultiplied, sourceTexture, opacity, flow, intensity, singleChannelTarget);
