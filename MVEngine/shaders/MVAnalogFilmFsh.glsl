precision highp float;

uniform highp sampler2D sourceTexture;
// Half floats: how far contrast-limited equalisation moves the luminance, smoothed (signed).
uniform highp sampler2D detailsTexture;
uniform highp sampler2D grainTexture;
// The vignette's weight: 0 in the middle, rising towards the edges.
uniform highp sampler2D vignettingTexture;
// Colour: the light leak; alpha: the frame mask, 128/255 where there is no frame.
uniform highp sampler2D assetTexture;
// 256 entries: colour, the gradient by luminance; alpha, the tone curve.
uniform highp sampler2D colorGradientTexture;
// 256 entries, read without filtering: red, the tone curve at the entry; green, at the next one.
uniform highp sampler2D toneTexture;

uniform highp float structure;
uniform highp float saturation;
uniform highp float vignetteIntensity;
uniform highp vec3 grainChannelMixer;
uniform highp float grainAmplitude;
uniform highp float colorGradientIntensity;
uniform highp float colorGradientFade;
uniform highp float lightLeakIntensity;
uniform highp vec2 frameWidth;
uniform highp float aspectRatio;

#ifdef MV_POSITION_CACHE
// What a drag keeps of the layers that depend on the position alone, and of the input's details,
// in a full-float texture of the framebuffer's size, drawn the same way up, read at the pixel's
// own texel (positionCacheTransform: scale and offset of gl_FragCoord):
// r and g the scale and offset that the vignette and the frame make of a level, b the grain's
// offset and the mask's weight packed in one value (see packedWeightAndGrain()), or the grain's
// offset alone without a mask (no MV_CACHE_MASK), a the details.
// With a light leak (MV_CACHE_LEAK), whose screen scales and offsets each channel by its own
// amount, the scales are rgb and the packed value a of this texture, and the offsets rgb and the
// details a of positionOffsetCache. Without a mask (MV_CACHE_PACKED) the eight values of a light
// leak fit this one texture in pairs (see packedPairs()): rgb the level that white takes in each
// channel with the channel's offset, a the grain's offset with the details. In half floats
// (MV_CACHE_HALF) the grain's offset and the weight take the packed value's and the details'
// places, and the details are read as usual. Full floats keep the offsets with the output's dither
// added (MV_CACHE_DITHER) where the pixels' positions are those of the screen, which is drawn
// from the framebuffer's corner.
uniform highp sampler2D positionCache;
uniform highp vec4 positionCacheTransform;
#if defined(MV_CACHE_LEAK) && !defined(MV_CACHE_PACKED)
uniform highp sampler2D positionOffsetCache;
#endif
#endif
#if defined(MV_POSITION_CACHE_FILL) && defined(MV_CACHE_MASK)
// The user's mask (red: the effect's weight over the input).
uniform highp sampler2D _mask;
#endif

varying highp vec2 vTexcoord;
varying highp vec2 vGrainTexcoord;
varying highp vec2 vLightLeakTexcoord;

// Byte-valued neutral levels: what a texture cleared to mid grey holds, so that the defaults change
// nothing.
const float kNeutralByte = 128.0 / 255.0;
const vec3 kLuma = vec3(0.299, 0.587, 0.114);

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

#ifdef MV_CACHE_PACKED
// More than the dither moves a level either way, and the scale that takes levels widened by it on
// both sides back to [0, 1].
const float kDitherMargin = 1.0 / 512.0;
const float kWithMargins = 1.0 / (1.0 + 2.0 * kDitherMargin);
#endif

// The centre of entry round(level * 255) of the 256-entry table: an exact fetch under linear
// filtering for every byte level.
vec2 tableCoordinate(float level) {
    return vec2((clamp(level, 0.0, 1.0) * 255.0 + 0.5) / 256.0, 0.5);
}

// The tone curve between its entries, as filtering the curve linearly gives it: one unfiltered
// fetch of an entry and its successor, mixed by the fraction. A software renderer filters a
// texture at several times the cost of a plain fetch. The level is not negative after the clamp,
// so truncating takes its whole part.
float tone(float level) {
    highp float position = clamp(level, 0.0, 1.0) * 255.0;
    highp float entry = float(int(position));
    vec2 pair = texture2D(toneTexture, vec2((entry + 0.5) / 256.0, 0.5)).rg;
    return mix(pair.r, pair.g, position - entry);
}

// Sides of the frame: each axis measures the distance from its nearer edge in shorter image sides,
// so the mask's border keeps one width in pixels on every side while its middle stretches. A
// positive width moves the mask's border inwards by the remapped amount.
vec2 frameCoordinate(vec2 position) {
    vec2 shorterSide = aspectRatio >= 1.0 ? vec2(1.0 / aspectRatio, 1.0) : vec2(1.0, aspectRatio);
    vec2 fromEdge = min(position, 1.0 - position);
    vec2 inMask = clamp((fromEdge - frameWidth) / shorterSide, 0.0, 0.5);
    return mix(inMask, 1.0 - inMask, step(0.5, position));
}

// The frame mask lays black below the neutral level and white above it, in proportion.
vec3 applyFrame(vec3 color, float mask) {
    vec3 darkened = color * (mask / kNeutralByte);
    vec3 lightened = color + (1.0 - color) * ((mask - kNeutralByte) / (1.0 - kNeutralByte));
    return mask < kNeutralByte ? darkened : lightened;
}

// The gradient's soft light over a level b, mixed in by its intensity, in one step: soft light
// moves b by (2s - 1) g for a tint s, where g is b (1 - b) up to a tint of one half and D(b) - b
// above it, so mixing it in adds intensity (2s - 1) g. The same levels as blending and then mixing,
// for fewer operations a pixel.
vec3 softLightTint(vec3 b, vec3 s, float intensity) {
    vec3 d = mix(((16.0 * b - 12.0) * b + 4.0) * b, sqrt(b), step(0.25 + 1e-7, b));
    vec3 g = mix(b * (1.0 - b), d - b, step(0.5 + 1e-7, s));
    return b + intensity * (2.0 * s - 1.0) * g;
}

// The grey ramp's tint is the luminance, one value for the three channels.
vec3 softLightTint(vec3 b, float s, float intensity) {
    vec3 d = mix(((16.0 * b - 12.0) * b + 4.0) * b, sqrt(b), step(0.25 + 1e-7, b));
    vec3 g = s >= 0.5 + 1e-7 ? d - b : b * (1.0 - b);
    return b + (intensity * (2.0 * s - 1.0)) * g;
}

#if defined(MV_POSITION_CACHE_FILL) && defined(MV_CACHE_MASK)
// The mask's weight in 255ths, rounded, as the whole part, and the grain's offset (within
// (-1, 1)) as the fraction (offset + 1) / 4: a full float keeps the offset to a few millionths.
float packedWeightAndGrain(float weight, float grainOffset) {
    return floor(clamp(weight, 0.0, 1.0) * 255.0 + 0.5) + (clamp(grainOffset, -0.99, 0.99) + 1.0) * 0.25;
}
#endif

#if defined(MV_POSITION_CACHE_FILL) && defined(MV_CACHE_PACKED)
// Two values within [0, 1] in 4095ths, rounded, per channel: the first as the whole part, the
// second as the fraction in 4096ths. A full float holds the 24 bits exactly, and each value comes
// back within 1/8190, a thirtieth of a level.
vec4 packedPairs(vec4 whole, vec4 fraction) {
    return floor(clamp(whole, 0.0, 1.0) * 4095.0 + 0.5) + floor(clamp(fraction, 0.0, 1.0) * 4095.0 + 0.5) / 4096.0;
}
#endif

#ifdef MV_POSITION_CACHE_FILL
// The layers of a pixel that depend on its position alone, for the cache: the vignette, the light
// leak's screen and the frame mask each take a level c to a * c + b, so together they are one such
// map. Without a leak a and b are grey (r, g), and the packed weight and grain (b) and the details
// (a) come with them. With one (MV_CACHE_LEAK) a is written with the packed weight and grain, or
// (MV_CACHE_OFFSETS) b with the details. Without a mask (MV_CACHE_PACKED) each channel keeps
// a + b, the level white takes, which no layer takes out of [0, 1], with b: the level of a pixel
// between black and white errs no more than the two do. The grain's offset and the details are
// kept in 2047ths of [-1, 1], zero a whole step: the details lie within it, and a grain's offset
// beyond it saturates every level as its bound does. With MV_CACHE_DITHER the offsets come with
// the dither of the pixel's output (of the input's alpha `alpha`), which then adds nothing more.
vec4 positionLayers(float alpha) {
    vec3 scale = vec3(1.0);
    vec3 offset = vec3(0.0);
    float grainOffset = 0.0;
#ifndef MV_NO_GRAIN
    grainOffset = (dot(texture2D(grainTexture, vGrainTexcoord).rgb, grainChannelMixer) - kNeutralByte) * grainAmplitude;
#endif
#ifndef MV_NO_VIGNETTE
    float vignette = (vignetteIntensity - 0.5) * 2.0 * texture2D(vignettingTexture, vTexcoord).r;
    if (vignette < 0.0) {
        scale = vec3(exp2(3.0 * vignette));
    } else {
        scale = vec3(1.0 - vignette);
        offset = vec3(vignette);
    }
#endif
#ifdef MV_CACHE_LEAK
    // The screen c + l - c l: c (1 - l) + l.
    vec3 leak = texture2D(assetTexture, vLightLeakTexcoord).rgb * lightLeakIntensity;
    scale *= 1.0 - leak;
    offset = offset * (1.0 - leak) + leak;
#endif
#ifndef MV_NO_FRAME
    float frame = texture2D(assetTexture, frameCoordinate(vTexcoord)).a;
    if (frame < kNeutralByte) {
        float darkening = frame / kNeutralByte;
        scale *= darkening;
        offset *= darkening;
    } else {
        float lightening = (frame - kNeutralByte) / (1.0 - kNeutralByte);
        scale *= 1.0 - lightening;
        offset = offset * (1.0 - lightening) + lightening;
    }
#endif
#ifdef MV_CACHE_DITHER
    offset = dithered(offset, alpha);
#endif
#ifdef MV_CACHE_MASK
    float weight = texture2D(_mask, vTexcoord).r;
#else
    float weight = 1.0;
#endif
#ifdef MV_CACHE_HALF
    // Half floats cannot hold the packed value: the grain's offset and the weight apart, and no
    // details.
#if defined(MV_CACHE_LEAK) && defined(MV_CACHE_OFFSETS)
    return vec4(offset, weight);
#elif defined(MV_CACHE_LEAK)
    return vec4(scale, grainOffset);
#else
    return vec4(scale.r, offset.r, grainOffset, weight);
#endif
#else
    float details = texture2D(detailsTexture, vTexcoord).r;
#ifdef MV_CACHE_MASK
    float weightAndGrain = packedWeightAndGrain(weight, grainOffset);
#else
    // Without a mask the weight is whole everywhere: the grain's offset alone.
    float weightAndGrain = grainOffset;
#endif
#if defined(MV_CACHE_PACKED)
    // Levels from under black to over white by the dither's margin, and signed values.
    vec3 white = (scale + offset + kDitherMargin) * kWithMargins;
    const float kSigned = 2047.0 / 4095.0;
    return packedPairs(vec4(white, (grainOffset + 1.0) * kSigned),
                       vec4((offset + kDitherMargin) * kWithMargins, (details + 1.0) * kSigned));
#elif defined(MV_CACHE_LEAK) && defined(MV_CACHE_OFFSETS)
    return vec4(offset, details);
#elif defined(MV_CACHE_LEAK)
    return vec4(scale, weightAndGrain);
#else
    return vec4(scale.r, offset.r, weightAndGrain, details);
#endif
#endif
}
#endif

// Stages left at their identity are compiled out by the processor's defines: MV_NO_STRUCTURE,
// MV_NO_TONE, MV_NO_TINT (no gradient weight and no fade), MV_NO_GRAIN, MV_NO_VIGNETTE,
// MV_NO_LIGHT_LEAK and MV_NO_FRAME (a neutral mask everywhere). MV_GREY_RAMP tints by the grey
// ramp, which is the luminance itself. MV_POSITION_CACHE reads the grain, the vignette, the light
// leak, the frame, the mask's weight and the details from the cache that MV_POSITION_CACHE_FILL
// writes; both variants are built unmasked.
void main() {
#if defined(MV_POSITION_CACHE_FILL) && defined(MV_CACHE_INPUT)
    // The input as the screen draw filters it.
    gl_FragColor = texture2D(sourceTexture, vTexcoord);
#elif defined(MV_POSITION_CACHE_FILL)
    // Every pass draws from the input, its alpha is never negative. The layers are one highp value
    // before the choice: a choice between the function's result and a constant is mediump, which
    // the software renderer writes in half floats once the layers depend on gl_FragCoord (the
    // dither's).
    float alpha = texture2D(sourceTexture, vTexcoord).a;
    highp vec4 layers = positionLayers(alpha);
    gl_FragColor = alpha >= 0.0 ? layers : vec4(0.0);
#else
#ifdef MV_POSITION_CACHE
    highp vec2 cacheCoord = gl_FragCoord.xy * positionCacheTransform.xy + positionCacheTransform.zw;
#endif
#if defined(MV_POSITION_CACHE) && defined(MV_CACHE_INPUT)
    // The source texture is the input as the fill drew it, read at the pixel's own texel; the
    // texture coordinates then lie over it, so nothing reads them.
    vec4 source = texture2D(sourceTexture, cacheCoord);
#else
    vec4 source = texture2D(sourceTexture, vTexcoord);
#endif
    vec3 color = source.rgb;

#ifdef MV_POSITION_CACHE
    vec4 kept = texture2D(positionCache, cacheCoord);
#ifdef MV_CACHE_PACKED
    // Not negative: truncating takes the whole parts. The fractions' rgb are the offsets, and white's
    // levels less them the scales (the margins cancel).
    vec4 keptSteps = vec4(ivec4(kept));
    vec4 keptFractions = kept - keptSteps;
    const float kFraction = 4096.0 / 4095.0 / kWithMargins;
    vec3 keptOffset = keptFractions.rgb * kFraction - kDitherMargin;
    vec3 keptScale = keptSteps.rgb * (1.0 / 4095.0 / kWithMargins) - keptFractions.rgb * kFraction;
    float keptGrain = keptSteps.a * (1.0 / 2047.0) - 1.0;
    float keptDetails = keptFractions.a * (4096.0 / 2047.0) - 1.0;
#else
#ifdef MV_CACHE_LEAK
    vec4 keptOffsets = texture2D(positionOffsetCache, cacheCoord);
#endif
#ifdef MV_CACHE_HALF
#ifdef MV_CACHE_LEAK
    float keptGrain = kept.a;
    float keptWeight = keptOffsets.a * 255.0;
#else
    float keptGrain = kept.b;
    float keptWeight = kept.a * 255.0;
#endif
#else
#ifdef MV_CACHE_LEAK
    highp float weightAndGrain = kept.a;
    float keptDetails = keptOffsets.a;
#else
    highp float weightAndGrain = kept.b;
    float keptDetails = kept.a;
#endif
#ifdef MV_CACHE_MASK
    // Not negative: truncating takes the whole part.
    float keptWeight = float(int(weightAndGrain));
    float keptGrain = (weightAndGrain - keptWeight) * 4.0 - 1.0;
#else
    float keptGrain = weightAndGrain;
#endif
#endif
#endif
#endif

    // Structure adds the smooth local-contrast difference, or takes it away when negative.
#ifdef MV_NO_STRUCTURE
    color = clamp(color, 0.0, 1.0);
#else
#if defined(MV_POSITION_CACHE) && !defined(MV_CACHE_HALF)
    float details = keptDetails;
#else
    float details = texture2D(detailsTexture, vTexcoord).r;
#endif
    color = clamp(color + structure * details, 0.0, 1.0);
#endif

#ifndef MV_NO_TONE
    color = vec3(tone(color.r), tone(color.g), tone(color.b));
#endif

    float luma = dot(color, kLuma);
    color = clamp(mix(vec3(luma), color, saturation), 0.0, 1.0);

    // The gradient tints by luminance in soft light; the fade washes the shadows towards it.
#ifndef MV_NO_TINT
#ifdef MV_GREY_RAMP
    color = softLightTint(color, luma, colorGradientIntensity);
    color = mix(color, vec3(luma), colorGradientFade * 0.5 * (1.0 - luma));
#else
    vec3 tint = texture2D(colorGradientTexture, tableCoordinate(luma)).rgb;
    color = softLightTint(color, tint, colorGradientIntensity);
    color = mix(color, tint, colorGradientFade * 0.5 * (1.0 - luma));
#endif
#endif

#ifdef MV_POSITION_CACHE
#if defined(MV_CACHE_PACKED)
    color = clamp(color + keptGrain, 0.0, 1.0) * keptScale + keptOffset;
#elif defined(MV_CACHE_LEAK)
    color = clamp(color + keptGrain, 0.0, 1.0) * kept.rgb + keptOffsets.rgb;
#else
    color = clamp(color + keptGrain, 0.0, 1.0) * kept.r + kept.g;
#endif
#else
#ifdef MV_NO_GRAIN
    color = clamp(color, 0.0, 1.0);
#else
    float grain = dot(texture2D(grainTexture, vGrainTexcoord).rgb, grainChannelMixer) - kNeutralByte;
    color = clamp(color + grain * grainAmplitude, 0.0, 1.0);
#endif

    // Below 0.5 the intensity darkens where the vignette weight rises, as a lens darkens, by up to
    // three stops where the mask is full; above it lightens there.
#ifndef MV_NO_VIGNETTE
    float outside = texture2D(vignettingTexture, vTexcoord).r;
    float vignette = (vignetteIntensity - 0.5) * 2.0 * outside;
    color = vignette < 0.0 ? color * exp2(3.0 * vignette) : color + (1.0 - color) * vignette;
#endif

#ifndef MV_NO_LIGHT_LEAK
    vec3 leak = texture2D(assetTexture, vLightLeakTexcoord).rgb * lightLeakIntensity;
    color = mvScreen(color, leak);
#endif

#ifndef MV_NO_FRAME
    color = applyFrame(color, texture2D(assetTexture, frameCoordinate(vTexcoord)).a);
#endif
#endif

#ifdef MV_CACHE_DITHER
    // The kept offsets hold the dither.
    gl_FragColor = vec4(clamp(color, 0.0, 1.0), source.a);
#else
    gl_FragColor = vec4(clamp(dithered(color, source.a), 0.0, 1.0), source.a);
#endif
#if defined(MV_POSITION_CACHE) && defined(MV_CACHE_MASK)
    gl_FragColor = mix(source, gl_FragColor, keptWeight * (1.0 / 255.0));
#endif
#endif
}
