#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places the shape's vertices with "modelview" and "projection" and hands the offsets, bounds and
// colours to the fragment stage.
MV_SHADER_HOLDER(MVCommonDrawableShapeVsh, position, offset, lineBounds, shadowBounds, color, shadowColor, modelview,
                 projection);
