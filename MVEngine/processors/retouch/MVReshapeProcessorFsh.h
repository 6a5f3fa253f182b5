#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Rewrites the displacement of every mesh vertex under a round brush: pushed, grown or shrunk,
// or pulled back to rest by "mode", as far as "maskTexture" lets it move.
MV_SHADER_HOLDER(MVReshapeProcessorFsh, sourceTexture, maskTexture, mode, center, direction, scale, diameter, density,
                 pressure, aspectFactor);
