#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The tonality-only black-and-white pass: grey by the colour filter, local contrast against the
// smoothed copy, the tone table, then the colour gradient.
MV_SHADER_HOLDER(MVBWTonalityFsh, sourceTexture, smoothTexture, toneLUT, colorGradient, colorFilter, structure);
