#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The sketch pass's fragment shader (app/shaders/QVSketchProcessorFsh.glsl). Textures hold
// premultiplied colour; S(t, p) below is texture t sampled at p and divided by its alpha (black
// where alpha is 0). At the texture coordinate v of a pixel, with the stroke coordinate s and the
// paper coordinate p of the vertex shader, in this order:
//
//   color       = sourceTexture(v), the photo, premultiplied; photo = S(sourceTexture, v).
//   smoothed    = smoothTexture(v).rgb: r the luminance lightly smoothed (bilateral, then a 5 x 5
//                 blur), g the same blurred more (7 x 7), b the luminance smoothed flat (15
//                 bilateral iterations).
//   tone        = mix(smoothed.b, smoothed.r, details): details 0 the flat bands, 1 the fine ones;
//                 then clamp((tone - 0.5) * contrast + 0.5 + 0.5 * lightness, 0, 1) (contrast is
//                 already 5^value, lightness -1 to 1).
//   canvas      k = clamp((canvasTexture(v).r - 0.5) * 2, -1, 1), the user's painting around its
//                 neutral 0.5: below it darkens, tone * (1 + k); above it lightens,
//                 tone + (1 - tone) * k.
//   strokes     shade(t, x) = clamp((x - (1 - t)) / (2 * transition + 1/255) + t, 0, 1): white
//                 where the stroke value x lies above the darkness 1 - t, ink below it, softened
//                 over 2 * transition. hatch = shade(tone, sketchTexture(s).r) *
//                 shade(min(tone + 1 - rotationThreshold, 1), sketchTexture((-s.y, s.x)).r): the
//                 strokes, and the same strokes turned a quarter (cross-hatching) in the darkest
//                 tones; rotationThreshold 0 draws no cross-hatching, 1 as much as the strokes.
//   edges       e = clamp(|smoothed.r - smoothed.g| * 2^(edgeDetails + 5), 0, 1) (edgeDetails -3
//                 to 1: the difference of the two blurs, amplified 4 to 64 times);
//                 edge = e^edgeContrast * edgeIntensity (edgeContrast 1.01 soft to 0.01 hard).
//   grey        = hatch * (1 - edge).
//   colour      colored = clamp(photo - luminance(photo) + grey, 0, 1) (the photo's chroma over
//                 the drawing, BT.601 weights); drawing = mix(grey, colored, colorOverlay).
//   paper       = mix(1, S(paperTexture, p), paperOpacity).
//   result      (drawing * paper * color.a, color.a), premultiplied by the photo's alpha.
MV_SHADER_HOLDER(QVSketchProcessorFsh, sourceTexture, canvasTexture, paperTexture, sketchTexture, smoothTexture,
                 paperOpacity, colorOverlay, transition, rotationThreshold, details, lightness, contrast, edgeDetails,
                 edgeContrast, edgeIntensity);
