#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"

// The urban pass's fragment shader (app/shaders/QVUrbanFsh.glsl). Textures hold premultiplied
// colour. At a pixel, in this order:
//   color      sourceTexture at vTexcoord, kept for the mask mix; S its straight colour and
//              L = 0.299 S.r + 0.587 S.g + 0.114 S.b its luminance.
//   level      from smoothTexture's red (the luminance blurred, B1) and green (blurred twice, B2):
//              with p = max(smoothness, 0), level = mix(L, mix(B1, B2, p), p): positive
//              smoothness rounds the shapes off. Where blackDetails is 1 (smoothness ≤ 0), dark
//              details are deepened: level += min(L − B1, 0) · (1 + 4 (1 − detailsNoise / 100)),
//              so they stay dark as smoothness falls towards −1 (detailsNoise 100 at 0, 0 at −1).
//   threshold  t = clamp(threshold + thresholdMaskTexture.r − 0.5, 0, 1): mid grey (0.5) in the
//              threshold mask leaves the threshold, white raises it (more of the lower colour)
//              and black lowers it.
//   poster     the two colours split at t with an edge of half-width 0.002 + 0.15 p:
//              mix(belowThresholdColor, aboveThresholdColor, smoothstep(t − w, t + w, level)),
//              then mixed by realism towards the gradient between the two colours at level.
//   urban      urbanTexture at vUrbanTexcoord times opacity, blended over the opaque poster with
//              blendMode (QVUrbanBlendMode, the values of MVBlendModeShaderLibrary's mvBlendOver:
//              W3C separable blending inside source-over).
//   result     the blend, clamped, premultiplied by the input's alpha.
MV_SHADER_HOLDER_WITH_LIBRARY(QVUrbanFsh, MVBlendModeShaderLibrary, sourceTexture, urbanTexture, thresholdMaskTexture,
                              smoothTexture, blendMode, opacity, realism, threshold, smoothness, belowThresholdColor,
                              aboveThresholdColor, blackDetails, detailsNoise);
