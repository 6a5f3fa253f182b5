precision highp float;

uniform highp sampler2D sourceTexture;
// The input at half size (bicubic), the blurred reference of sharpening and softening.
uniform highp sampler2D lowResolutionSourceTexture;
// Half floats: how far contrast-limited adaptive equalisation moves the input's luminance, smoothed.
uniform highp sampler2D detailsTexture;
// 256-entry tables, entry v at texel v: red, green and blue tone of level v.
uniform highp sampler2D toneLUT;
// The tone table over 256 x 256 texels: red of level x, green of level y, blue of level x.
uniform highp sampler2D toneLevelPairs;
// Fill light, shadows and highlights as one luminance table.
uniform highp sampler2D detailsLUT;
// The split-toning colour of each luminance; the grey ramp leaves colours as they are.
uniform highp sampler2D colorGradientTexture;

uniform highp float detailsBoost;
uniform highp float sharpen;
uniform highp mat4 tonalTransform;
uniform highp float blackPoint;
uniform highp float whitePoint;

varying highp vec2 vTexcoord;

const highp vec3 kLuminanceWeights = vec3(0.299, 0.587, 0.114);

// Interleaved gradient noise in (-0.5, 0.5), a fixed pattern per pixel. Both phases are positive,
// so truncating takes their whole parts: the values of fract(), for a fraction of the work on a
// software renderer, which builds fract() on a general floor.
float ditherNoise() {
    highp float phase = dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715));
    phase = 52.9829189 * (phase - float(int(phase)));
    return phase - float(int(phase)) - 0.5;
}

// Just under half a level of noise before the output is rounded to bytes: a level that is
// exactly a byte stays put, while values between levels round up or down in a fine pattern
// instead of in contour lines. Scaled by alpha, so premultiplied colour stays within alpha.
vec3 dithered(vec3 color, float alpha) {
    return color + ditherNoise() * (0.98 / 255.0) * alpha;
}

// Grows like t near 0 and levels off at nine tenths: the share of the room left that a change
// takes, so no change carries a pixel the last tenth of its way to white or black.
vec3 rollOff(vec3 t) {
    return 0.9 * t * inversesqrt(0.81 + t * t);
}

// The source moved by a change, the change rolled off towards white above and black below, so
// that boosted detail bends into the highlights and shadows instead of clipping them.
// Only the side the change moves towards is worked out: the room left above when it raises, below
// when it lowers.
vec3 preservingEnds(vec3 source, vec3 change) {
    vec3 raising = step(0.0, change);
    vec3 room = mix(source, 1.0 - source, raising);
    return source + (2.0 * raising - 1.0) * room * rollOff(abs(change) / max(room, 1e-4));
}

// Entry x (0..1 over the 256 entries) of a table, interpolated between the two entries around it
// here rather than by the texture unit: drivers may filter 8-bit texels in 8-bit steps, which
// would move every level by up to half a step at each table. Sampling at texel centres is exact.
highp vec4 tableEntry(highp sampler2D table, highp float x) {
    highp float position = clamp(x, 0.0, 1.0) * 255.0;
    highp float index = floor(position);
    highp vec4 below = texture2D(table, vec2((index + 0.5) / 256.0, 0.5));
    highp vec4 above = texture2D(table, vec2((min(index + 1.0, 255.0) + 0.5) / 256.0, 0.5));
    return mix(below, above, position - index);
}

highp float luminanceOf(highp vec3 c) {
    return dot(clamp(c, 0.0, 1.0), kLuminanceWeights);
}

// Stages whose parameters sit at their identity are compiled out by the processor's defines:
// MV_NO_SHARPEN, MV_NO_DETAILS (details boost 0), MV_NO_POINTS (black 0, white 1), MV_NO_DETAILS_LUT,
// MV_NO_TONE_LUT and MV_NO_COLOR_GRADIENT (identity tables). When
// nothing before the tone table moves the input, MV_TONE_AT_LEVELS reads it at the input's own
// levels from the pairs table, two fetches for the three channels.
void main() {
    // Kept unchanged to the end: the masking factory mixes it back in by the user's mask.
    vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec3 result = color.rgb;
#if !defined(MV_NO_SHARPEN) || !defined(MV_NO_DETAILS)
    highp vec3 blurred = texture2D(lowResolutionSourceTexture, vTexcoord).rgb;
#endif

#ifndef MV_NO_SHARPEN
    result = preservingEnds(result, sharpen * (result - blurred));
#endif

#ifndef MV_NO_DETAILS
    // Positive details add the smooth local-contrast difference; negative ones soften towards
    // the blurred copy. Zero changes nothing, exactly.
    result += max(detailsBoost, 0.0) * texture2D(detailsTexture, vTexcoord).r;
    result = mix(result, blurred, max(-detailsBoost, 0.0));
#endif

#ifndef MV_NO_POINTS
    // Black point to 0, white point to 1. Points that meet or cross would divide by nothing or
    // turn the image into its negative, so the span is at least one level.
    result = (result - blackPoint) / max(whitePoint - blackPoint, 1.0 / 255.0);
#endif

    highp float luminance;
#ifndef MV_NO_DETAILS_LUT
    luminance = luminanceOf(result);
    result += tableEntry(detailsLUT, luminance).r - luminance;
#endif

    result = clamp(result, 0.0, 1.0);
#if defined(MV_TONE_AT_LEVELS)
    // Red and green in one fetch at (red level, green level), blue in a second. The levels are
    // positive: truncation rounds them, cheaper than floor().
    highp vec3 levels = (vec3(ivec3(result * 255.0 + 0.5)) + 0.5) / 256.0;
    result = vec3(texture2D(toneLevelPairs, levels.rg).rg, texture2D(toneLevelPairs, vec2(levels.b, 0.5)).b);
#elif !defined(MV_NO_TONE_LUT)
    result = vec3(tableEntry(toneLUT, result.r).r, tableEntry(toneLUT, result.g).g, tableEntry(toneLUT, result.b).b);
#endif

    result = (tonalTransform * vec4(result, 1.0)).rgb;

#ifndef MV_NO_COLOR_GRADIENT
    luminance = luminanceOf(result);
    result += tableEntry(colorGradientTexture, luminance).rgb - luminance;
#endif

    gl_FragColor = vec4(clamp(dithered(clamp(result, 0.0, 1.0), color.a), 0.0, 1.0), color.a);
}
