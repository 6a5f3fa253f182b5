#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"

// The effects brush's fragment stage: the tip (tinted with "tintColor" while "useTintColor"),
// weighted by "intensity", "flow" and "opacity", blended over the target's colour, read through
// framebuffer fetch, by the engine's formula of "blendMode". A one-channel target takes the tip's
// coverage as white paint.
MV_SHADER_HOLDER_WITH_LIBRARY(QVEffectsBrushFsh, MVBlendModeShaderLibrary, blendMode, singleChannelTarget,
                              useTintColor, sourceTexture, opacity, flow, tintColor, intensity);

// The same stage for contexts without framebuffer fetch: the target's colour is read from
// "targetTexture", a copy of the target ("targetSize" pixels) taken just before each dab.
MV_SHADER_HOLDER_WITH_LIBRARY(QVEffectsBrushWorkingCopyFsh, MVBlendModeShaderLibrary, blendMode, singleChannelTarget,
                              useTintColor, sourceTexture, opacity, flow, tintColor, intensity, targetTexture,
                              targetSize);
