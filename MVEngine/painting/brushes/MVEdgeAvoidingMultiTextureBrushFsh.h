#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The multi-texture edge-avoiding dab: the tip held back on the auxiliary edge image (its red
// channel) away from the tip's centre, as the tip's Gaussian says.
MV_SHADER_HOLDER(MVEdgeAvoidingMultiTextureBrushFsh, premultiplied, useAuxiliaryTexture, sourceTexture, gaussianTexture,
                 auxiliaryTexture, opacity, flow, sigma, intensity, singleChannelTarget);
