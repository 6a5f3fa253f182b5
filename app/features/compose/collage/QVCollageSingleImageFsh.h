#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// One collage cell's photo drawn over the collage in one pass (app/shaders/
// QVCollageSingleImageFsh.glsl). All colour is premultiplied.
//
// Uniforms:
//   sourceTexture             the collage so far.
//   mask                      the cell map: its red channel holds each cell's key.
//   imageTexture              the cell's photo already placed over the background colour, at
//                             full alpha, in a texture of the collage's size.
//   imageMappingKey           the key of the cell drawn.
//   imageMappingKeyValidator  the tolerance: a pixel is in the cell when |map - key| < tolerance
//                             (strictly; keys are 10/255 apart and the tolerance just over half of
//                             that, so one cell matches and the outside, 1.0, matches none).
//   alpha                     how far the cell is veiled in the background colour.
//   color                     the background colour (RGB).
//
// Outside the cell the result is the source unchanged. Inside it is
//   image · (1 − alpha) + (color, 1) · alpha,
// so alpha 0 shows the placed photo as it is, and a larger alpha fades it towards the colour (the
// look of a photo's own cell while the photo is dragged away).
MV_SHADER_HOLDER(QVCollageSingleImageFsh, sourceTexture, mask, imageTexture, imageMappingKey, imageMappingKeyValidator,
                 alpha, color);
