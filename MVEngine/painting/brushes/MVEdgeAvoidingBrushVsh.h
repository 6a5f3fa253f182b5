#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The edge-avoiding brushes' vertex stage: the brush vertex stage's names, and it also passes on
// where each fragment lies in the framebuffer's unit square, where the input image is read.
MV_SHADER_HOLDER(MVEdgeAvoidingBrushVsh, position, texcoord, modelview, projection, texture);
