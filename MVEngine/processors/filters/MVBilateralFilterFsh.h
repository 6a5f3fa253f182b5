#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Nine taps of "sourceTexture" weighed by distance and by colour difference to "originalTexture"
// at the centre, the colour weight "rangeSigma" wide.
MV_SHADER_HOLDER(MVBilateralFilterFsh, originalTexture, sourceTexture, rangeSigma);
