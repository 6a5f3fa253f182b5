#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The round edge-avoiding dab: weakened where the input image differs from its values at the five
// sampling points, within a tolerance of the brush's sigma squared ("sigma" carries 50 σ²), with
// the round brush's modes.
MV_SHADER_HOLDER(MVEdgeAvoidingBrushFsh, mode, sourceTexture, inputImage, sigma, opacity, flow, intensity, samplePoint0,
                 samplePoint1, samplePoint2, samplePoint3, samplePoint4);
