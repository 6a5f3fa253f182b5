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

#if defined(MV_DRAG_SAMPLES_FILL) || defined(MV_DRAG_BILATERAL_FILL) || defined(MV_DRAG_DOWNSAMPLED_FILL)
#define MV_DRAG_FILL
#endif

// What a drag keeps: every sample a pixel reads, as this draw samples it, in full-float textures of
// the framebuffer's size, drawn the same way up and read at the pixel's own texel
// (dragLayersTransform: scale and offset of gl_FragCoord). Two channels hold three colour samples
// in whole 65535ths (see packedThree), steps of a 257th of a byte level, whose rounding the band
// factors, the gain, the black point and the saturation together magnify to less than a level at
// their utmost. The first layer, the frame's source texture, holds the source's colour (r, g) and
// the large-scale tones (b, a); the second, dragBilateralLayer, the bilateral image (r, g) and, in
// whole 4095ths (a 16th of a level), the source's alpha and the mask's weight (b; MV_DRAG_MASK),
// which no factor magnifies; the third, dragDownsampledLayer, the downsampled image (r, g), read
// only by the variants that read that image. Parameters change none of it: any value of any
// parameter draws from the same layers.
#ifdef MV_DRAG_LAYERS
uniform highp vec4 dragLayersTransform;
uniform highp sampler2D dragBilateralLayer;
#ifndef MV_FINE_AS_SHARPEN
uniform highp sampler2D dragDownsampledLayer;
#endif

// The inverse of packedThree. Divisions of whole numbers below 2^24 by powers of two: exact.
highp vec3 unpackedThree(highp vec2 kept) {
    highp float first = floor(kept.x * (1.0 / 256.0));
    highp float secondHigh = kept.x - first * 256.0;
    highp float secondLow = floor(kept.y * (1.0 / 65536.0));
    highp float third = kept.y - secondLow * 65536.0;
    return vec3(first, secondHigh * 256.0 + secondLow, third) * (1.0 / 65535.0);
}

// The inverse of packedTwo.
highp vec2 unpackedTwo(highp float kept) {
    highp float first = floor(kept * (1.0 / 4096.0));
    return vec2(first, kept - first * 4096.0) * (1.0 / 4095.0);
}
#endif
#ifdef MV_DRAG_FILL
#ifdef MV_DRAG_MASK
// The user's mask (red: the effect's weight over the source), which the application's masking
// program factory adds to the pass it draws; the layers keep it, and the frames mix by it themselves.
uniform highp sampler2D _mask;
#endif

// Three samples in [0, 1] as whole 65535ths across two channels, each below 2^24 so that a float
// holds it exactly: the first with the high byte of the second, and the low byte of the second
// with the third.
highp vec2 packedThree(highp vec3 samples) {
    highp vec3 whole = floor(clamp(samples, 0.0, 1.0) * 65535.0 + 0.5);
    highp float secondHigh = floor(whole.y * (1.0 / 256.0));
    return vec2(whole.x * 256.0 + secondHigh, (whole.y - secondHigh * 256.0) * 65536.0 + whole.z);
}

// Two samples in [0, 1] as whole 4095ths in one channel.
highp float packedTwo(highp float first, highp float second) {
    return floor(clamp(first, 0.0, 1.0) * 4095.0 + 0.5) * 4096.0 + floor(clamp(second, 0.0, 1.0) * 4095.0 + 0.5);
}
#endif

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
#ifdef MV_DRAG_SAMPLES_FILL
    {
        vec4 kept = texture2D(sourceTexture, vTexcoord);
        gl_FragColor = vec4(packedThree(kept.rgb), packedThree(texture2D(smoothTexture, vTexcoord).rgb));
        return;
    }
#endif
#ifdef MV_DRAG_BILATERAL_FILL
    {
#ifdef MV_DRAG_MASK
        highp float weight = texture2D(_mask, vTexcoord).r;
#else
        highp float weight = 1.0;
#endif
        gl_FragColor = vec4(packedThree(texture2D(bilateralTexture, vTexcoord).rgb),
                            packedTwo(texture2D(sourceTexture, vTexcoord).a, weight), 0.0);
        return;
    }
#endif
#ifdef MV_DRAG_DOWNSAMPLED_FILL
    {
        // A drawer's program samples its source texture: the spare channel takes the source's alpha.
        gl_FragColor = vec4(packedThree(texture2D(downsampledTexture, vTexcoord).rgb),
                            texture2D(sourceTexture, vTexcoord).a, 0.0);
        return;
    }
#endif
#ifdef MV_DRAG_LAYERS
    highp vec2 keptPlace = gl_FragCoord.xy * dragLayersTransform.xy + dragLayersTransform.zw;
    highp vec4 keptSamples = texture2D(sourceTexture, keptPlace);
    highp vec4 keptBilateral = texture2D(dragBilateralLayer, keptPlace);
    highp vec2 alphaAndWeight = unpackedTwo(keptBilateral.b);
    vec4 source = vec4(unpackedThree(keptSamples.rg), alphaAndWeight.x);
    vec3 base = unpackedThree(keptSamples.ba);
#ifndef MV_FINE_AS_SHARPEN
    vec3 downsampled = unpackedThree(texture2D(dragDownsampledLayer, keptPlace).rg);
#endif
#ifndef MV_FINE_AS_MEDIUM
    vec3 bilateral = unpackedThree(keptBilateral.rg);
#endif
#else
    vec4 source = texture2D(sourceTexture, vTexcoord);
    vec3 base = texture2D(smoothTexture, vTexcoord).rgb;
#ifndef MV_FINE_AS_SHARPEN
    vec3 downsampled = texture2D(downsampledTexture, vTexcoord).rgb;
#endif
#ifndef MV_FINE_AS_MEDIUM
    vec3 bilateral = texture2D(bilateralTexture, vTexcoord).rgb;
#endif
#endif

    // The bands sum back to the source when every factor is 1. Two neighbouring bands of one
    // factor are one band, and the image between them cancels out: MV_FINE_AS_SHARPEN leaves out
    // the downsampled image, MV_FINE_AS_MEDIUM the bilateral one.
    vec3 flattened = mix(base, 0.5 + (base - 0.5) * flattenA, flattenBlend);
#if defined(MV_FINE_AS_SHARPEN) && defined(MV_FINE_AS_MEDIUM)
    vec3 color = flattened + (source.rgb - base) * sharpen;
#elif defined(MV_FINE_AS_SHARPEN)
    vec3 color = flattened + (bilateral - base) * mediumContrast + (source.rgb - bilateral) * sharpen;
#elif defined(MV_FINE_AS_MEDIUM)
    vec3 color = flattened + (downsampled - base) * mediumContrast + (source.rgb - downsampled) * sharpen;
#else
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
#if defined(MV_DRAG_LAYERS) && defined(MV_DRAG_MASK)
    // What the masking factory adds to the pass, by the kept weight.
    gl_FragColor = mix(source, gl_FragColor, alphaAndWeight.y);
#endif
}
