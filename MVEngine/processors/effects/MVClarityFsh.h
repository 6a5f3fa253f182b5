#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Rebuilds the source from its detail bands, each band weighed by its own factor, over a
// flattened large-scale base; then gain, black point and saturation.
MV_SHADER_HOLDER(MVClarityFsh, sourceTexture, downsampledTexture, bilateralTexture, smoothTexture, sharpen,
                 fineContrast, mediumContrast, flattenA, flattenBlend, gain, saturation, blackPoint);
