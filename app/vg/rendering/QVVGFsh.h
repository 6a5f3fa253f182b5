#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVEngine/processors/masks/MVBlendModeShaderLibrary.h"

// The fragment stage of the vector layer mixer (app/shaders/QVVGFsh.glsl). All colours are
// premultiplied. Per fragment at the normalised back position t:
//   front  = "frontTexture" at frontMatrix · (t, 1) after the division, transparent outside the
//            unit square; or, with "useLastFragData", the colour the output already holds there
//            (framebuffer fetch when compiled with QV_VG_FRAMEBUFFER_FETCH and its extension,
//            otherwise "frontTexture" read at t, which is then a working copy of the output);
//   middle = "middleTexture" at t · middleTransform.xy + middleTransform.zw, transparent outside
//            the unit square;
//   layer  = front over middle (source-over);
//   result = layer · mask.r · "opacity" blended over "sourceTexture" (the back) with "blendMode"
//            (MVBlendModeShaderLibrary's mvBlendOver).
// The mask admits the layers where its red channel is 1.
MV_SHADER_HOLDER_WITH_LIBRARY(QVVGFsh, MVBlendModeShaderLibrary, sourceTexture, middleTexture, frontTexture,
                              maskTexture, frontMatrix, middleTransform, blendMode, opacity, useLastFragData);
