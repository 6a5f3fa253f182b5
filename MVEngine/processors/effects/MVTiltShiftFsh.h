#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The tilt-shift pass: the sharp input mixed with four ever smoother copies by how much blur each
// pixel gets (the intensity, outside the dual mask, where the user's mask allows it).
// Its variant with MV_SMOOTH_ATLAS reads the four copies from "smoothAtlas" instead; a drag's
// frames (MV_DRAG_LAYERS) read the sharp input and the first two copies, packed by
// MV_DRAG_LAYERS_FILL, from their source texture at the pixel that "dragLayersTransform" gives.
MV_SHADER_HOLDER(MVTiltShiftFsh, sourceTexture, fineTexture, mediumTexture, coarseTexture, veryCoarseTexture,
                 dualMaskTexture, userMaskTexture, intensity, smoothAtlas, smoothTileSize);
