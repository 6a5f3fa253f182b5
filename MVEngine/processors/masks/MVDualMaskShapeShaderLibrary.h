#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The dual mask's shapes in GLSL: mvDualMaskShape(type, offset, normal, extent, softness) gives the
// weight at an offset from the centre; with MV_DUAL_MASK_IN_SHADER and the shape's define,
// mvDualMaskWeightAt(texcoord) gives it from the mask's geometry in the uniforms
// "dualMaskPlacement" and "dualMaskRamp" (MVDualMaskEffectProcessor works them out).
MV_SHADER_LIBRARY(MVDualMaskShapeShaderLibrary);
