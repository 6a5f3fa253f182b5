precision highp float;

uniform highp sampler2D sourceTexture;
// Half size, bicubic: the source without its finest detail.
uniform highp sampler2D downsampledTexture;
// The half-size copy smoothed edge-preservingly: without fine texture, with its edges.
uniform highp sampler2D bilateralTexture;
// Longer side 64, strongly blurred: the large-scale tones.
uniform highp sampler2D smoothTexture;
// Factors of the bands; 1 keeps a band as it is, 0 removes it.
uniform highp float sharpen;
uniform highp float fineContrast;
uniform highp float mediumContrast;
// How much of the large-scale tones' distance from mid grey is kept, and how much of that
// flattening applies.
uniform highp float flattenA;
uniform highp float flattenBlend;
// Brightening of the large-scale dark regions, 0 to 1.
uniform highp float gain;
uniform highp float saturation;
// The level that becomes black (negative values lift black instead).
uniform highp float blackPoint;

varying highp vec2 vTexcoord;

const vec3 lumaWeights = vec3(0.299, 0.587, 0.114);

void main() {
    vec4 source = texture2D(sourceTexture, vTexcoord);
    vec3 downsampled = texture2D(downsampledTexture, vTexcoord).rgb;
    vec3 bilateral = texture2D(bilateralTexture, vTexcoord).rgb;
    vec3 base = texture2D(smoothTexture, vTexcoord).rgb;

    // The bands sum back to the source when every factor is 1.
    vec3 flattened = mix(base, 0.5 + (base - 0.5) * flattenA, flattenBlend);
    vec3 color = flattened + (bilateral - base) * mediumContrast + (downsampled - bilateral) * fineContrast +
                 (source.rgb - downsampled) * sharpen;

    color *= 1.0 + gain * (1.0 - dot(flattened, lumaWeights));
    color = (color - blackPoint) / (1.0 - blackPoint);
    color = mix(vec3(dot(color, lumaWeights)), color, saturation);
    gl_FragColor = vec4(clamp(color, 0.0, 1.0), source.a);
}
