#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"

// The analog film look in one pass: structure from the details texture, tone and gradient tint
// from "toneTexture" and "colorGradientTexture", saturation, grain, vignette, and the light leak and frame mask of
// "assetTexture".
MV_SHADER_HOLDER_WITH_LIBRARY(MVAnalogFilmFsh, MVBlendModeShaderLibrary, sourceTexture, detailsTexture, grainTexture,
                              vignettingTexture, assetTexture, colorGradientTexture, toneTexture, structure, saturation,
                              vignetteIntensity, grainChannelMixer, grainAmplitude, colorGradientIntensity,
                              colorGradientFade, lightLeakIntensity, frameWidth, aspectRatio);
