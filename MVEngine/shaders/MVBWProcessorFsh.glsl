precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D detailsTexture;
uniform highp sampler2D grainTexture;
uniform highp sampler2D vignettingTexture;
uniform highp sampler2D frameTexture;
uniform highp sampler2D colorGradient;

uniform float structure;
uniform vec3 colorFilter;
uniform float vignetteIntensity;
uniform vec3 grainChannelMixer;
uniform float grainAmplitude;
uniform float colorGradientFade;
uniform vec2 frameWidth;
uniform float combinedAspectRatio;
uniform float flipFrameCoordinates;

varying highp vec2 vTexcoord;
varying highp vec2 vGrainTexcoord;

// With MV_READ_GREY_CACHE the source is a cache of the grey before toning of each destination
// pixel, as 24 bits in red (high byte), green and blue (low byte), with the source alpha in alpha:
// read at the pixel's own texel centre with nearest sampling, it is exact. Fewer bits would do for
// the eye, but the table reads that follow round to bytes, so every bit moves fewer of those
// roundings away from the program that reads the source. `greyCacheOrigin` is the
// destination pixel of texel (0, 0); the texture coordinates stay those of the photo.
#ifdef MV_READ_GREY_CACHE
uniform highp vec2 greyCacheOrigin;
uniform highp vec2 greyCacheTexelSize;
#endif

// With MV_WRITE_LAYER_CACHE the program draws, into a float texture of the destination's pixels,
// what a drag of the toning leaves alone: the grey before toning in red, and in green and blue the
// scale and the offset that grain, vignette and frame make of a toned colour (color · scale +
// offset), with the mask's weight in alpha (1 without MV_LAYER_MASK, which samples "_mask" as the
// masking programs sample it). With MV_READ_LAYER_CACHE the program reads that texel, placed as the
// grey cache's by "layerCacheOrigin" and "layerCacheTexelSize", and the source for its alpha and the
// mix under the mask: three texture reads and a table or two instead of seven. With MV_LAYER_TONE
// the red channel holds the tone (the grey through the tone table) instead, for a drag that leaves
// the tone table alone too: one table read fewer.
#ifdef MV_READ_LAYER_CACHE
uniform highp sampler2D layerCache;
uniform highp vec2 layerCacheOrigin;
uniform highp vec2 layerCacheTexelSize;
#endif
#ifdef MV_LAYER_MASK
uniform highp sampler2D _mask;
#endif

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

// The 256-entry table at a level in [0, 1]. Entry i sits at the texel centre (i + 0.5) / 256, so
// whole levels read their entry exactly and levels between entries interpolate linearly.
vec4 tableAt(float level) {
    return texture2D(colorGradient, vec2((clamp(level, 0.0, 1.0) * 255.0 + 0.5) / 256.0, 0.5));
}

#ifndef MV_NO_FRAME
// Whether the pixel lies in the frame's border of frameWidth (fractions of width and height), and
// the frame's level there: its texture cropped to the photo's aspect, turned a quarter when frame
// and photo are of opposite orientation, inverted for a negative width.
float frameLevel(out bool inFrame) {
    vec2 width = abs(frameWidth);
    inFrame = vTexcoord.x < width.x || vTexcoord.x > 1.0 - width.x || vTexcoord.y < width.y ||
              vTexcoord.y > 1.0 - width.y;
    bool wider = combinedAspectRatio > 1.0;
    vec2 crop = vec2(wider ? vTexcoord.x : (vTexcoord.x - 0.5) * combinedAspectRatio + 0.5,
                     wider ? (vTexcoord.y - 0.5) / combinedAspectRatio + 0.5 : vTexcoord.y);
    float frame = texture2D(frameTexture, flipFrameCoordinates > 0.5 ? crop.yx : crop).r;
    return frameWidth.x < 0.0 ? 1.0 - frame : frame;
}
#endif

// Stages left at their identity are compiled out by the processor's defines: MV_NO_STRUCTURE,
// MV_NO_GRAIN, MV_NO_VIGNETTE and MV_NO_FRAME; MV_GREY_RAMP when the colour ramp is the grey one.
// MV_WRITE_GREY_CACHE draws that grey and alpha instead of the effect; MV_READ_GREY_CACHE takes
// them from such a drawing instead of the source and the details.
void main() {
#if defined(MV_READ_LAYER_CACHE)
    vec4 layers = texture2D(layerCache, (gl_FragCoord.xy - layerCacheOrigin) * layerCacheTexelSize);
    vec4 source = texture2D(sourceTexture, vTexcoord);
    highp float grey = layers.r;
#elif defined(MV_READ_GREY_CACHE)
    vec4 cached = texture2D(sourceTexture, (gl_FragCoord.xy - greyCacheOrigin) * greyCacheTexelSize);
    highp float grey = dot(cached.rgb, vec3(255.0 * 65536.0, 255.0 * 256.0, 255.0)) / 16777215.0;
    vec4 source = vec4(0.0, 0.0, 0.0, cached.a);
#else
    vec4 source = texture2D(sourceTexture, vTexcoord);
    // The filter is not normalised: weights above one brighten what they pass.
    float grey = dot(source.rgb, colorFilter);
    // Structure adds the smooth local-contrast difference (more local contrast), or takes it
    // away when negative.
#ifdef MV_NO_STRUCTURE
    grey = clamp(grey, 0.0, 1.0);
#else
    float details = texture2D(detailsTexture, vTexcoord).r;
    grey = clamp(grey + structure * details, 0.0, 1.0);
#endif
#endif

#if defined(MV_WRITE_LAYER_CACHE)
    // The layers below, each a map c -> c · scale + offset of the colour, composed in their order.
    highp float scale = 1.0;
    highp float offset = 0.0;
#ifndef MV_NO_GRAIN
    vec3 grain = texture2D(grainTexture, vGrainTexcoord).rgb - 128.0 / 255.0;
    offset += dot(grain, grainChannelMixer) * grainAmplitude;
#endif
#ifndef MV_NO_VIGNETTE
    float vignette = texture2D(vignettingTexture, vTexcoord).r;
    float strength = (vignetteIntensity - 0.5) * 2.0 * vignette;
    highp float darkening = exp2(3.0 * strength);
    scale = strength < 0.0 ? scale * darkening : scale * (1.0 - strength);
    offset = strength < 0.0 ? offset * darkening : offset * (1.0 - strength) + strength;
#endif
#ifndef MV_NO_FRAME
    bool inFrame;
    float frame = frameLevel(inFrame);
    scale = inFrame ? 0.0 : scale;
    offset = inFrame ? frame : offset;
#endif
#ifdef MV_LAYER_MASK
    float weight = texture2D(_mask, vTexcoord).r;
#else
    float weight = 1.0;
#endif
#ifdef MV_LAYER_TONE
    gl_FragColor = vec4(tableAt(grey).a, scale, offset, weight);
#else
    gl_FragColor = vec4(grey, scale, offset, weight);
#endif
#elif defined(MV_WRITE_GREY_CACHE)
    // Whole steps of 1 / (2^24 - 1) split into bytes, each a whole number of 1 / 255, which the byte
    // target stores exactly. Taking off the whole part of a positive float is exact, and truncation
    // takes it for a fraction of the work of floor() on a software renderer; the last byte is
    // truncated too, within a step.
    highp float steps = grey * (16777215.0 / 65536.0);
    highp float high = float(int(steps));
    highp float rest = (steps - high) * 256.0;
    highp float middle = float(int(rest));
    highp float low = float(int((rest - middle) * 256.0));
    gl_FragColor = vec4(high, middle, low, 0.0) / 255.0 + vec4(0.0, 0.0, 0.0, source.a);
#else

#if defined(MV_READ_LAYER_CACHE) && defined(MV_LAYER_TONE)
    float tone = layers.r;
#else
    float tone = tableAt(grey).a;
#endif
#ifdef MV_GREY_RAMP
    vec3 color = vec3(tone);
#else
    vec3 color = mix(tableAt(tone).rgb, vec3(tone), colorGradientFade);
#endif

#ifdef MV_READ_LAYER_CACHE
    color = color * layers.g + layers.b;
#else
    // Grain around the byte level 128, so a grey grain texture or a zero mixer adds none.
#ifndef MV_NO_GRAIN
    vec3 grain = texture2D(grainTexture, vGrainTexcoord).rgb - 128.0 / 255.0;
    color += dot(grain, grainChannelMixer) * grainAmplitude;
#endif

    // 0.5 is no vignette; below it the masked parts darken as a lens darkens them, by up to three
    // stops where the mask is full, above it they lighten.
#ifndef MV_NO_VIGNETTE
    float vignette = texture2D(vignettingTexture, vTexcoord).r;
    float strength = (vignetteIntensity - 0.5) * 2.0 * vignette;
    color = strength < 0.0 ? color * exp2(3.0 * strength) : mix(color, vec3(1.0), strength);
#endif

    // The frame (frameLevel) is grey on a black-and-white photo: the red channel carries the level,
    // as one-channel textures hold it.
    // By selection rather than a branch: a renderer that runs every branch for every pixel then
    // does no bookkeeping of which pixels took it.
#ifndef MV_NO_FRAME
    bool inFrame;
    float frame = frameLevel(inFrame);
    color = inFrame ? vec3(frame) : color;
#endif
#endif

    gl_FragColor = vec4(clamp(dithered(clamp(color, 0.0, 1.0), source.a), 0.0, 1.0), source.a);
#ifdef MV_READ_LAYER_CACHE
    gl_FragColor = mix(source, gl_FragColor, layers.a);
#endif
#endif
}
