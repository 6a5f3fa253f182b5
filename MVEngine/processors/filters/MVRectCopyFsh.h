#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Copies a rotated rect of "sourceTexture", stretched or repeated as a tile by "fillMode".
MV_SHADER_HOLDER(MVRectCopyFsh, sourceTexture, origin, size, toRotatedRect, fromRotatedRect, scaling, fillMode);
