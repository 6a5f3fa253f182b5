precision highp float;

// With MV_PACKED_DETAILS the source is the packed texture of an opaque input: the equalised
// luminance in red, then the input's colour, so that one read gives both.
uniform highp sampler2D sourceTexture;
// The dual mask at a quarter of the output's resolution: 1 where the effect applies in full.
uniform highp sampler2D dualMaskTexture;
// The input's luminance after contrast-limited adaptive equalisation.
uniform highp sampler2D detailsTexture;
uniform highp float detailsBoost;
// 0 the effect; 1 the weight of every pixel in grey; 2 the weighted region in the mask colour over
// the photo. A float, so that no stored mode wraps onto another.
uniform highp float mode;
// The square root of the target colour: distances are measured between square roots, which
// spreads the darks as the eye does.
uniform highp vec3 rangeColor;
// How far from the range colour the weight falls to 0, 0.25 (narrow) to 2 (wide).
uniform highp float edge0;
// Hue, saturation and exposure as one colour matrix.
uniform highp mat4 tonalTransform;
uniform highp vec3 maskColor;
uniform bool disableRangeAttenuation;

varying highp vec2 vTexcoord;

void main() {
    // Kept unchanged to the end: the masking factory mixes it back in by the user's mask.
#ifdef MV_PACKED_DETAILS
    vec4 detailsAndColor = texture2D(sourceTexture, vTexcoord);
    vec4 color = vec4(detailsAndColor.gba, 1.0);
    highp vec3 straight = color.rgb;
    highp float equalised = detailsAndColor.r;
#else
    vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec3 straight = color.a > 0.0 ? clamp(color.rgb / color.a, 0.0, 1.0) : vec3(0.0);
    highp float equalised = texture2D(detailsTexture, vTexcoord).r;
#endif

    // Selections rather than branches, here and below: a renderer that runs every branch for every
    // pixel then does each step once.
    // MV_ADJUST_IN_RANGE: the effect itself (mode 0) with the range's attenuation, the processor's
    // usual drawing; the variant computes that one selection alone.
#ifdef MV_ADJUST_IN_RANGE
    highp float rangeWeight = 1.0 - smoothstep(0.0, 0.5 * edge0, length(sqrt(straight) - rangeColor));
#else
    highp float distance = length(sqrt(straight) - rangeColor);
    highp float rangeWeight = disableRangeAttenuation ? 1.0 : 1.0 - smoothstep(0.0, 0.5 * edge0, distance);
#endif
    // MV_DUAL_MASK_IN_SHADER: the mask's weight computed from its geometry, as the rendered mask
    // holds it, instead of read.
#ifdef MV_DUAL_MASK_IN_SHADER
    highp float weight = rangeWeight * mvDualMaskWeightAt(vTexcoord);
#else
    highp float weight = rangeWeight * texture2D(dualMaskTexture, vTexcoord).r;
#endif

    // MV_MASK_OVERLAY: the weighted region in the mask colour (mode 2), which a drag of the mask
    // shows; the variant leaves out the adjustment it does not draw.
#ifdef MV_MASK_OVERLAY
    highp vec3 result = mix(straight, maskColor, 0.6 * weight);
#else
    highp vec3 adjusted = (tonalTransform * vec4(straight, 1.0)).rgb;
    highp float luminance = dot(clamp(adjusted, 0.0, 1.0), vec3(0.299, 0.587, 0.114));
    adjusted += detailsBoost * (equalised - luminance);
    adjusted = clamp(adjusted, 0.0, 1.0);

#ifdef MV_ADJUST_IN_RANGE
    highp vec3 result = mix(straight, adjusted, weight);
#else
    highp vec3 result = mode == 1.0   ? vec3(weight)
                        : mode == 2.0 ? mix(straight, maskColor, 0.6 * weight)
                                      : mix(straight, adjusted, weight);
#endif
#endif
    gl_FragColor = vec4(result * color.a, color.a);
}
