#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The tilt-shift pass: the sharp input mixed with four ever smoother copies by how much blur each
// pixel gets (the intensity, outside the dual mask, where the user's mask allows it).
// Its variant with MV_SMOOTH_ATLAS reads the four copies from "smoothAtlas" instead.
MV_SHADER_HOLDER(MVTiltShiftFsh, sourceTexture, fineTexture, mediumTexture, coarseTexture, veryCoarseTexture,
                 dualMaskTexture, userMaskTexture, intensity, smoothAtlas, smoothTileSize);
