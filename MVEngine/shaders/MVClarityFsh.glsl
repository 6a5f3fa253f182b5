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

// The source moved by a change, the change rolled off towards white above and black below, so
// that boosted detail bends into the highlights and shadows instead of clipping them. The roll-off
// grows like t near 0 and levels off at nine tenths, 0.9 t / sqrt(0.81 + t²) of the room left on
// the side the change moves towards (above when it raises, below when it lowers), so no change
// carries a pixel the last tenth of its way to white or black. With t = |change| / room the
// room's division multiplies through, leaving one inverse square root; the room under it is kept
// off zero, where the room itself makes the result the source.
vec3 preservingEnds(vec3 source, vec3 change) {
    vec3 room = mix(source, 1.0 - source, step(0.0, change));
    vec3 divisor = max(room, 1e-4);
    return source + 0.9 * change * room * inversesqrt(0.81 * divisor * divisor + change * change);
}

void main() {
    vec4 source = texture2D(sourceTexture, vTexcoord);
    vec3 base = texture2D(smoothTexture, vTexcoord).rgb;

    // The bands sum back to the source when every factor is 1. Two neighbouring bands of one
    // factor are one band, and the image between them cancels out: MV_FINE_AS_SHARPEN leaves out
    // the downsampled image, MV_FINE_AS_MEDIUM the bilateral one.
    vec3 flattened = mix(base, 0.5 + (base - 0.5) * flattenA, flattenBlend);
#if defined(MV_FINE_AS_SHARPEN) && defined(MV_FINE_AS_MEDIUM)
    vec3 color = flattened + (source.rgb - base) * sharpen;
#elif defined(MV_FINE_AS_SHARPEN)
    vec3 bilateral = texture2D(bilateralTexture, vTexcoord).rgb;
    vec3 color = flattened + (bilateral - base) * mediumContrast + (source.rgb - bilateral) * sharpen;
#elif defined(MV_FINE_AS_MEDIUM)
    vec3 downsampled = texture2D(downsampledTexture, vTexcoord).rgb;
    vec3 color = flattened + (downsampled - base) * mediumContrast + (source.rgb - downsampled) * sharpen;
#else
    vec3 downsampled = texture2D(downsampledTexture, vTexcoord).rgb;
    vec3 bilateral = texture2D(bilateralTexture, vTexcoord).rgb;
    vec3 color = flattened + (bilateral - base) * mediumContrast + (downsampled - bilateral) * fineContrast +
                 (source.rgb - downsampled) * sharpen;
#endif

    color = preservingEnds(source.rgb, color - source.rgb);

    color = clamp(color, 0.0, 1.0);
    // Gain lifts dark regions by a slope of m at black that eases to 1 / m at white: a
    // brightening that leaves white where it is instead of multiplying it past it. MV_NO_GAIN
    // leaves it out at a gain of 0, MV_NO_LEVELS the black point and saturation at theirs.
#ifndef MV_NO_GAIN
    float m = 1.0 + gain * (1.0 - dot(flattened, lumaWeights));
    color = m * color / (1.0 + (m - 1.0) * color);
#endif
#ifndef MV_NO_LEVELS
    color = (color - blackPoint) / (1.0 - blackPoint);
    color = mix(vec3(dot(color, lumaWeights)), color, saturation);
#endif
    gl_FragColor = vec4(clamp(dithered(clamp(color, 0.0, 1.0), source.a), 0.0, 1.0), source.a);
}
