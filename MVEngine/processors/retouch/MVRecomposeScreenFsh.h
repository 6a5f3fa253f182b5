#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The recompose processor's screen pass (MVEngine/shaders/MVRecomposeScreenFsh.glsl): samples the
// recomposed picture bilinearly, as a draw of the full-size result would, by reading the input
// where each of the four texels of the footprint came from.
//
//   sourceTexture  the input, sampled nearest at texel centres.
//   columnMap      size.x × 1, two floats per recomposed column i: the input column centre (x + 0.5)
//                  that column i and column i + 1 (the last column repeated) come from, or -1 for
//                  a column outside the recomposed rectangle. Sampled nearest.
//   rowMap         size.y × 1, the same for the rows.
//   size           the input's size in pixels, which is also the recomposed picture's.
MV_SHADER_HOLDER(MVRecomposeScreenFsh, sourceTexture, columnMap, rowMap, size);
