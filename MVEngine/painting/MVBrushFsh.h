#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The base brush's fragment stage: the dab texture's coverage applied to the paint value.
MV_SHADER_HOLDER(MVBrushFsh, sourceTexture, opacity, flow, intensity);
