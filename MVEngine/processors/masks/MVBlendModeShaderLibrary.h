#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The blend modes of MVBlendMode in GLSL: mvBlend(mode, backdrop, source) gives a mode's blend of
// two colours and mvBlendOver(mode, backdrop, source) composites a source colour with alpha over a
// backdrop with that blend, after the W3C Compositing and Blending formulas.
MV_SHADER_LIBRARY(MVBlendModeShaderLibrary);
