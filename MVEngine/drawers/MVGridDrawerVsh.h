#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Widens each grid line's band to "width" framebuffer pixels about the line, placed through
// "modelview" and "projection"; "pixelSize" is one framebuffer pixel in clip units.
MV_SHADER_HOLDER(MVGridDrawerVsh, position, offset, modelview, projection, pixelSize, width);
