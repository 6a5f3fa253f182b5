#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Blends the source disc, corrected by the membrane colour, over the target area with the
// membrane's alpha times "alpha" as coverage. In heal mode ("isCircularPatchModeHeal") the
// membrane colour replaces the source, by "smoothingAlpha"; otherwise it is added to it, scaled by
// "smoothingAlpha".
MV_SHADER_HOLDER(MVCircularPatchFsh, sourceTexture, isCircularPatchModeHeal, alpha, smoothingAlpha);
