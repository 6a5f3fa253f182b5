#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The border pass: two layers of square border tiles laid along the four edges (front, and a
// thicker or thinner back), thresholded between edge0 and edge1, in the frame colour over the
// photo.
MV_SHADER_HOLDER(MVImageBorderFsh, sourceTexture, frontTexture, backTexture, frontWidth, backWidth, opacity, frameColor,
                 edge0, edge1, frontFlipHorizontal, frontFlipVertical, backFlipHorizontal, backFlipVertical,
                 frontSymmetrization, backSymmetrization, aspectRatio);
