#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The painting pass's vertex shader (app/shaders/QVPaintingVsh.glsl). Besides the rectangle
// drawer's "position", "texcoord", "modelview", "projection" and "texture" (placed as the engine's
// passthrough shader places them), it hands the fragment shader two more coordinates:
//   canvasScaling       vCanvasTexcoord = vTexcoord * canvasScaling: how often the canvas normal
//                       map repeats across the image in each direction.
//   aspectRatio         vNoiseTexcoord = (vTexcoord.x * aspectRatio, vTexcoord.y) * 4: the
//                       noise repeats four times along the height, with square texels.
//   microBrushScaling   named by the program for finer brush work; the processor never sets it and
//                       the shader does not use it.
MV_SHADER_HOLDER(QVPaintingVsh, position, texcoord, modelview, projection, texture, aspectRatio, canvasScaling,
                 microBrushScaling);
