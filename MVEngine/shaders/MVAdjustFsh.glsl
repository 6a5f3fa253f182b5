precision highp float;

uniform highp sampler2D sourceTexture;
// The input at half size (bicubic), the blurred reference of sharpening and softening.
uniform highp sampler2D lowResolutionSourceTexture;
// The input's luminance after contrast-limited adaptive equalisation.
uniform highp sampler2D detailsTexture;
// 256-entry tables, entry v at texel v: red, green and blue tone of level v.
uniform highp sampler2D toneLUT;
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

void main() {
    // Kept unchanged to the end: the masking factory mixes it back in by the user's mask.
    vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec3 result = color.rgb;
    highp vec3 blurred = texture2D(lowResolutionSourceTexture, vTexcoord).rgb;

    result += sharpen * (result - blurred);

    // Positive details pull the luminance towards its locally equalised value; negative ones
    // soften towards the blurred copy. Zero changes nothing, exactly.
    highp float equalised = texture2D(detailsTexture, vTexcoord).r;
    result += max(detailsBoost, 0.0) * (equalised - luminanceOf(result));
    result = mix(result, blurred, max(-detailsBoost, 0.0));

    // Black point to 0, white point to 1. Points that meet or cross would divide by nothing or
    // turn the image into its negative, so the span is at least one level.
    result = (result - blackPoint) / max(whitePoint - blackPoint, 1.0 / 255.0);

    highp float luminance = luminanceOf(result);
    result += tableEntry(detailsLUT, luminance).r - luminance;

    result = clamp(result, 0.0, 1.0);
    result = vec3(tableEntry(toneLUT, result.r).r, tableEntry(toneLUT, result.g).g, tableEntry(toneLUT, result.b).b);

    result = (tonalTransform * vec4(result, 1.0)).rgb;

    luminance = luminanceOf(result);
    result += tableEntry(colorGradientTexture, luminance).rgb - luminance;

    gl_FragColor = vec4(clamp(result, 0.0, 1.0), color.a);
}
