#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// A grey value from "colorFilter" with "structure" of the details texture, toned through
// "colorGradient" (alpha: tone table, colour: the ramp, faded by "colorGradientFade"), with grain,
// vignette and a frame placed by "frameWidth", "combinedAspectRatio" and "flipFrameCoordinates".
// Its defines MV_WRITE_GREY_CACHE and MV_READ_GREY_CACHE split the grey value off into a cache that
// the second reads as its source, placed on the destination's pixels by "greyCacheOrigin" and
// "greyCacheTexelSize". MV_WRITE_LAYER_CACHE and MV_READ_LAYER_CACHE do the same for the grey, the
// layers after toning as a scale and an offset, and the mask's weight (MV_LAYER_MASK), in the float
// texture "layerCache", placed by "layerCacheOrigin" and "layerCacheTexelSize".
MV_SHADER_HOLDER(MVBWProcessorFsh, sourceTexture, detailsTexture, grainTexture, vignettingTexture, frameTexture,
                 colorGradient, structure, colorFilter, vignetteIntensity, grainChannelMixer, grainAmplitude,
                 colorGradientFade, frameWidth, combinedAspectRatio, flipFrameCoordinates, greyCacheOrigin,
                 greyCacheTexelSize, layerCache, layerCacheOrigin, layerCacheTexelSize);
