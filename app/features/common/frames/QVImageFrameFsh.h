#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// One layer of a decorative frame, drawn over the source in one pass (app/shaders/
// QVImageFrameFsh.glsl). Colour is premultiplied on the way in and on the way out.
//
// Positions: uv is the pixel's place in the output, 0 to 1 on each axis with rows downwards;
// p = (uv - 0.5) * (max(aspectRatio, 1), max(1 / aspectRatio, 1)) is the same place from the
// centre measured in shorter sides, so the output spans half-extents E = (|p| at the edges).
//
// Uniforms:
//   sourceTexture           the colour under the layer.
//   frameMaskTexture        the frame's shape, its red channel from 0 (open) to 1 (covered),
//                           read by frame type (w = frameWidthFactor):
//                             0  an edge band: at depth d = min(E - |p|) from the nearest edge
//                                (in shorter sides) the mask is read at (min(d / w, 0.5), 0.5),
//                                so its middle row from the left edge to the centre is the
//                                band's profile and every side gets the same thickness;
//                             1  corner ornaments: within half a shorter side times w of a
//                                corner (on both axes) the mask's quarter of that corner is laid
//                                at its own proportions, read at 0.5 * (E - |p|) / (0.5 * w)
//                                mirrored to the corner's side; nothing elsewhere;
//                             2  a centred shape: the mask fitted to the shorter side times w,
//                                read at clamp(p / w + 0.5, 0, 1), so its edge values continue
//                                outside it;
//                             3  a mask of the output's proportions, read at uv (w is unused).
//                           Types above 3 read as type 3.
//   frameType               the type above, as a number.
//   frameWidthFactor        w above; larger draws a wider frame.
//   globalFrameMaskAlpha    multiplies the frame mask: the layer's coverage c.
//   baseTexture             the base image (premultiplied RGBA).
//   baseMaskTexture         where the base shows (red channel), laid exactly as the base.
//   globalBaseMaskAlpha     multiplies the base mask: the base's coverage b.
//   mapBaseToFullImageSize  the base is stretched once over the whole output (t = uv).
//   repetitionFactor        otherwise the base is laid that many times along the output's longer
//                           side and once along the shorter (t = (fract(uv.x * n), uv.y) for a
//                           landscape or square output, (uv.x, fract(uv.y * n)) for a portrait).
//   aspectRatio             the output's width over its height.
//   isTileable              the base repeats as tiles instead (the textures' wrap mode repeats):
//                           t = rotation * ((uv - 0.5) * scaling) + 0.5 + translation.
//   rotation                2 x 2 rotation of the tiles (column-major: cos, sin, -sin, cos).
//   scaling                 tiles across the output's width and height.
//   translation             offset of the tiles, in tiles.
//   frameColor              the layer's opaque colour under the base.
//   readColorFromOutput     the pass draws in place (its source is a copy of its output): the
//                           colour under the layer is first brought into the premultiplied
//                           range (rgb at most alpha).
//
// The layer's colour is L = (frameColor, 1) * (1 - b * base.a) + base * b, and the result
// L * c + source * (1 - c).
//
// Variants: compiled with QV_FRAME_TYPE_<n> the pass reads the mask for type n only; with
// QV_NO_BASE (a frame without its own base image or base mask) L is the frame colour alone.
MV_SHADER_HOLDER(QVImageFrameFsh, sourceTexture, baseTexture, baseMaskTexture, frameMaskTexture, frameType,
                 mapBaseToFullImageSize, aspectRatio, repetitionFactor, frameWidthFactor, frameColor,
                 globalBaseMaskAlpha, globalFrameMaskAlpha, isTileable, readColorFromOutput, rotation, scaling,
                 translation);
