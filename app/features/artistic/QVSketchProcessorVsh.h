#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The sketch pass's vertex shader (app/shaders/QVSketchProcessorVsh.glsl). Besides the rectangle
// drawer's "position", "texcoord", "modelview", "projection" and "texture" (placed as the engine's
// passthrough shader places them, giving the texture coordinate v), it hands the fragment shader
// the coordinates of the stroke and the paper image:
//   sketchScaling   how often the stroke image repeats across the photo along x and y (it tiles).
//   sketchRotation  turns the strokes: stroke coordinate = sketchRotation * (v * sketchScaling).
//   paperRotation   turns the paper about its centre: q = paperRotation * (v - 0.5).
//   aspectRatio     the photo's aspect ratio as the turned paper sees it, divided by the paper's
//                   own: the paper covers the photo without distortion, cropped along the side
//                   that is too long, q.y / aspectRatio when aspectRatio > 1, else q.x *
//                   aspectRatio; paper coordinate = q + 0.5.
MV_SHADER_HOLDER(QVSketchProcessorVsh, position, texcoord, modelview, projection, texture, sketchScaling,
                 sketchRotation, paperRotation, aspectRatio);
