#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The painting pass's fragment shader (app/shaders/QVPaintingFsh.glsl). Textures hold
// premultiplied colour; S(t, p) below is texture t sampled at p and divided by its alpha (black
// where alpha is 0). At the texture coordinate v of a pixel, in this order:
//
//   color      = sourceTexture(v), the input, premultiplied; kept in `color` for the mask mix.
//   stroke     the brush-stroke direction field. xScaling and yScaling are (start, end) of the
//              sampling window, the central square of the image along its longer side; the
//              stroke coordinate s = (v - (xScaling.x, yScaling.x)) / (window size) * 2, so the
//              stroke image repeats twice across that square with square texels.
//              direction d = (samplingTexture(s).rg - 0.5) * 2 (red and green store x and y
//              around mid-grey).
//   paint      sampled along the strokes: p = v + d * samplingIntensity * samplingIntensityScaling
//              / 128; paint = mix(S(smoothTexture, p), S(oilTexture, p), balance) (balance 0 the
//              smooth texture, 1 the oil texture), plus colour variation:
//              (noiseTexture(vNoiseTexcoord).rgb - 0.5) * colorVariation * 0.5.
//   canvas     the canvas colour shows in the gaps between strokes (where |d| < 1):
//              surface = mix(paint, canvasColor, (1 - min(|d|, 1)) * depth * 0.5).
//   light      normal n = normalize(mix((0, 0, 1), normalTexture(vCanvasTexcoord).rgb * 2 - 1,
//              depth)); diffuse = max(n . L, 0) / L.z with L = lightDirection (1 on a flat
//              canvas); h = normalize(L + (0, 0, 1)); specular = max(n . h, 0)^(4 + 60 shininess)
//              * shininess * depth; lit = surface * diffuse * (1 + brightness / 4) + specular.
//   realism    painting = mix(lit, S(sourceTexture, v), realism): 0 the full painting, 1 the photo.
//   tone       toned = clamp((tonalTransform * (painting, 1)).rgb, 0, 1).
//   result     (toned * color.a, color.a), premultiplied by the input's alpha.
//
// During a slider drag that leaves the paint as it is, the processor's screen draws use two
// unmasked variants: QV_PAINT_CACHE_FILL writes the paint with the canvas gap (relief canvas) or
// the mask's weight (flat canvas) into a half-float texture once, and QV_PAINT_CACHE reads it
// ("paintCache", at gl_FragCoord.xy * paintCacheTransform.xy + paintCacheTransform.zw) instead of the
// paint stage, then mixes by the mask itself. On a relief canvas whose colour, depth and light stay,
// QV_LIT_CACHE_FILL writes surface × diffuse, the mask's weight in 255ths and 1 - n . h into a float
// texture once, and QV_LIT_CACHE reads it instead of the paint, canvas and normal stages.
MV_SHADER_HOLDER(QVPaintingFsh, sourceTexture, oilTexture, smoothTexture, noiseTexture, samplingTexture, normalTexture,
                 xScaling, yScaling, samplingIntensity, samplingIntensityScaling, colorVariation, balance, realism,
                 shininess, depth, brightness, lightDirection, canvasColor, tonalTransform);
