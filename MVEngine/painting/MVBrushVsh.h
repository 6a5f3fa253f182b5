#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The vertex stage of every brush: dab rects and their texture coordinates from the drawer.
MV_SHADER_HOLDER(MVBrushVsh, position, texcoord, modelview, projection, texture);
