#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The urban pass's vertex shader (app/shaders/QVUrbanVsh.glsl). Besides the rectangle drawer's
// "position", "texcoord", "modelview", "projection" and "texture" (placed as the engine's
// passthrough shader places them, giving vTexcoord, the photo's normalised coordinate), it gives
// the fragment shader vUrbanTexcoord, where the urban texture is read; c = vTexcoord − 0.5 is the
// coordinate about the photo's centre:
//   tileableMapping   true: the texture repeats: vUrbanTexcoord = urbanRotation · (c ∘ urbanScaling)
//                     + 0.5 (the sampler wraps by repeating);
//                     false: the texture covers the photo once: t = urbanRotation · c, then
//                     t.y / aspectRatio when aspectRatio ≥ 1, else t.x · aspectRatio, and + 0.5;
//                     the texture keeps its proportions and its excess is cut evenly.
//   urbanScaling      how many times the texture repeats across the photo in x and y (tiling).
//   urbanRotation     the quarter turn of the texture coordinates, a 2 × 2 matrix.
//   aspectRatio       the photo's aspect ratio after the turn over the texture's (stretching).
MV_SHADER_HOLDER(QVUrbanVsh, position, texcoord, modelview, projection, texture, urbanScaling, urbanRotation,
                 tileableMapping, aspectRatio);
