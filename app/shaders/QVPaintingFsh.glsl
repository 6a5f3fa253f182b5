precision highp float;

// The photo as an oil painting. What each uniform does, and the whole computation, is written in
// the holder, app/features/artistic/QVPaintingFsh.h; the tests' CPU reference follows that text.
// The masking factory mixes the result with the input colour kept in `color`.

uniform highp sampler2D sourceTexture;
uniform highp sampler2D oilTexture;
uniform highp sampler2D smoothTexture;
uniform highp sampler2D noiseTexture;
uniform highp sampler2D samplingTexture;
uniform highp sampler2D normalTexture;
uniform highp vec2 xScaling;
uniform highp vec2 yScaling;
uniform highp float samplingIntensity;
uniform highp float samplingIntensityScaling;
uniform highp float colorVariation;
uniform highp float balance;
uniform highp float realism;
uniform highp float shininess;
uniform highp float depth;
uniform highp float brightness;
uniform highp vec3 lightDirection;
uniform highp vec3 canvasColor;
uniform highp mat4 tonalTransform;

varying highp vec2 vTexcoord;
varying highp vec2 vCanvasTexcoord;
varying highp vec2 vNoiseTexcoord;

const highp float kStrokeRepeats = 2.0;
const highp float kStrokeReach = 0.0078125;
const highp float kNoiseStrength = 0.5;
const highp float kCanvasShowThrough = 0.5;
const highp float kBrightnessLight = 0.25;

highp vec3 paintingStraight(highp vec4 c) {
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}

#if defined(QV_PAINT_CACHE) || defined(QV_LIT_CACHE) || defined(QV_SHINE_CACHE)
// What a drag keeps, in a half-float texture of the framebuffer's size, drawn the same way up,
// read at the pixel's own texel (paintCacheTransform: scale and offset of gl_FragCoord): the paint in rgb; in alpha the mask's weight on a
// flat canvas, the canvas gap on a relief canvas. With QV_LIT_CACHE (a relief canvas whose
// colour, depth and light stay) it holds the lit surface before brightness in rgb, and in alpha
// the mask's weight in 255ths as the whole part with half of (1 - the normal's facing towards the
// halfway vector) as the fraction, in full floats.
// With QV_SHINE_CACHE (the same, and the realism and tone too) rgb holds the toned surface before
// the shine, unclamped, and alpha as with QV_LIT_CACHE; specularTone is what the tone makes of one
// unit of shine on each channel, the realism's share taken away.
uniform highp sampler2D paintCache;
uniform highp vec4 paintCacheTransform;
#endif
#ifdef QV_SHINE_CACHE
uniform highp vec3 specularTone;
#endif
#if (defined(QV_PAINT_CACHE_FILL) && defined(QV_FLAT_CANVAS)) || (defined(QV_PAINT_CACHE) && !defined(QV_FLAT_CANVAS)) || defined(QV_LIT_CACHE_FILL)
// The user's mask (red: the painting's weight over the input). The cache variants are not masked
// by the program factory: they mix by it themselves, or keep it.
uniform highp sampler2D _mask;
#endif

// The paint along the strokes (rgb) and the canvas gap between them (alpha) at vTexcoord: what the
// stroke image, the oil and smooth paints and the noise give, which no lighting, realism or tone
// value changes. The gap is computed only where a canvas with depth, or the cache fill, needs it.
highp vec4 paintAndGap() {
#ifdef QV_PAINT_CACHE
    return texture2D(paintCache, gl_FragCoord.xy * paintCacheTransform.xy + paintCacheTransform.zw);
#else
#if !defined(QV_NO_STROKE_OFFSET) || !defined(QV_FLAT_CANVAS)
    highp vec2 window = vec2(xScaling.y - xScaling.x, yScaling.y - yScaling.x);
    highp vec2 strokeCoord = (vTexcoord - vec2(xScaling.x, yScaling.x)) / window * kStrokeRepeats;
    highp vec2 direction = (texture2D(samplingTexture, strokeCoord).rg - 0.5) * 2.0;
#endif
#ifdef QV_NO_STROKE_OFFSET
    highp vec2 paintCoord = vTexcoord;
#else
    highp vec2 paintCoord = vTexcoord + direction * (samplingIntensity * samplingIntensityScaling * kStrokeReach);
#endif

#if defined(QV_NO_SMOOTH)
    highp vec3 paint = paintingStraight(texture2D(oilTexture, paintCoord));
#elif defined(QV_NO_OIL)
    highp vec3 paint = paintingStraight(texture2D(smoothTexture, paintCoord));
#else
    highp vec3 oil = paintingStraight(texture2D(oilTexture, paintCoord));
    highp vec3 smoothPaint = paintingStraight(texture2D(smoothTexture, paintCoord));
    highp vec3 paint = mix(smoothPaint, oil, balance);
#endif
#ifndef QV_NO_NOISE
    paint += (texture2D(noiseTexture, vNoiseTexcoord).rgb - 0.5) * (colorVariation * kNoiseStrength);
#endif
#ifdef QV_FLAT_CANVAS
    return vec4(paint, 0.0);
#else
    return vec4(paint, 1.0 - clamp(length(direction), 0.0, 1.0));
#endif
#endif
}

// The lit painting with the photo mixed back in by the realism, then toned.
highp vec3 tonedPainting(highp vec3 lit, highp vec4 color) {
#ifdef QV_NO_REALISM
    highp vec3 painting = lit;
#else
    highp vec3 painting = mix(lit, paintingStraight(color), realism);
#endif
    return clamp((tonalTransform * vec4(painting, 1.0)).rgb, 0.0, 1.0);
}

void main() {
    // Stages whose parameters leave them out are compiled away (QVPaintingProcessor names them):
    // QV_NO_STROKE_OFFSET  samplingIntensity × samplingIntensityScaling is 0: paint at v itself;
    // QV_NO_SMOOTH, QV_NO_OIL  balance is 1 or 0: one of the two paints alone;
    // QV_NO_NOISE  colorVariation is 0;
    // QV_FLAT_CANVAS  depth is 0: no canvas colour in the gaps, a flat normal, no shine;
    // QV_NO_REALISM  realism is 0: the painting alone.
    // A slider drag that leaves the paint as it is reads it from a cache (QV_PAINT_CACHE), which
    // the QV_PAINT_CACHE_FILL variant writes. Both are built unmasked: the first mixes by the mask
    // itself, the second writes paint and gap, or paint and mask weight on a flat canvas. On a
    // relief canvas a drag that also leaves the canvas colour, depth and light as they are reads
    // the lit surface from QV_LIT_CACHE, written by QV_LIT_CACHE_FILL (unmasked the same way); a
    // drag of shininess alone reads the toned surface from QV_SHINE_CACHE, written by
    // QV_LIT_CACHE_FILL with QV_SHINE_CACHE_FILL.
#if defined(QV_LIT_CACHE_FILL)
    // The lit surface before brightness and the facing the shine is raised from, with the mask's
    // weight: what a drag of shininess, brightness, realism or a tone value leaves as it is.
    highp vec4 paintGap = paintAndGap();
    highp vec3 surface = mix(paintGap.rgb, canvasColor, paintGap.a * depth * kCanvasShowThrough);
    highp vec3 relief = texture2D(normalTexture, vCanvasTexcoord).rgb * 2.0 - 1.0;
    highp vec3 normal = normalize(mix(vec3(0.0, 0.0, 1.0), relief, depth));
    highp float diffuse = max(dot(normal, lightDirection), 0.0) / lightDirection.z;
    highp vec3 halfway = normalize(lightDirection + vec3(0.0, 0.0, 1.0));
    highp float facing = max(dot(normal, halfway), 0.0);
    highp float weight = floor(clamp(texture2D(_mask, vTexcoord).r, 0.0, 1.0) * 255.0 + 0.5);
    highp vec4 kept = vec4(surface * diffuse, weight + (1.0 - min(facing, 1.0)) * 0.5);
    highp vec4 color = texture2D(sourceTexture, vTexcoord);
#ifdef QV_SHINE_CACHE_FILL
    // Toned without the shine and without the clamp: the tone is affine, so the shine's share
    // adds after it.
    kept.rgb = (tonalTransform * vec4(
#ifdef QV_NO_REALISM
        kept.rgb * (1.0 + kBrightnessLight * brightness),
#else
        mix(kept.rgb * (1.0 + kBrightnessLight * brightness), paintingStraight(color), realism),
#endif
        1.0)).rgb;
#endif
    gl_FragColor = color.a > 0.0 ? kept : vec4(0.0);
#elif defined(QV_SHINE_CACHE)
    // A drag of shininess: the toned surface plus the toned shine.
    highp vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec4 kept = texture2D(paintCache, gl_FragCoord.xy * paintCacheTransform.xy + paintCacheTransform.zw);
    highp float weight = floor(kept.a);
    highp float facing = 1.0 - (kept.a - weight) * 2.0;
    highp float specular = pow(max(facing, 0.0), 4.0 + 60.0 * shininess) * shininess * depth;
    highp vec3 toned = clamp(kept.rgb + specular * specularTone, 0.0, 1.0);
    gl_FragColor = mix(color, vec4(toned * color.a, color.a), weight * (1.0 / 255.0));
#elif defined(QV_LIT_CACHE)
    highp vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec4 kept = texture2D(paintCache, gl_FragCoord.xy * paintCacheTransform.xy + paintCacheTransform.zw);
    highp float weight = floor(kept.a);
    highp float facing = 1.0 - (kept.a - weight) * 2.0;
    highp float specular = pow(max(facing, 0.0), 4.0 + 60.0 * shininess) * shininess * depth;
    highp vec3 lit = kept.rgb * (1.0 + kBrightnessLight * brightness) + vec3(specular);
    highp vec3 toned = tonedPainting(lit, color);
    gl_FragColor = mix(color, vec4(toned * color.a, color.a), weight * (1.0 / 255.0));
#elif defined(QV_PAINT_CACHE_FILL)
    // Where the input is transparent the result is too, whatever the paint.
#ifdef QV_FLAT_CANVAS
    highp vec4 kept = vec4(paintAndGap().rgb, texture2D(_mask, vTexcoord).r);
#else
    highp vec4 kept = paintAndGap();
#endif
    gl_FragColor = texture2D(sourceTexture, vTexcoord).a > 0.0 ? kept : vec4(0.0);
#else
    highp vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec4 paintGap = paintAndGap();
    highp vec3 paint = paintGap.rgb;

#ifdef QV_FLAT_CANVAS
    // The normal is (0, 0, 1): the diffuse term is 1 (L.z / L.z) and nothing shines.
    highp float diffuse = max(lightDirection.z, 0.0) / lightDirection.z;
    highp vec3 lit = paint * diffuse * (1.0 + kBrightnessLight * brightness);
#else
    highp float gap = paintGap.a;
    highp vec3 surface = mix(paint, canvasColor, gap * depth * kCanvasShowThrough);

    highp vec3 relief = texture2D(normalTexture, vCanvasTexcoord).rgb * 2.0 - 1.0;
    highp vec3 normal = normalize(mix(vec3(0.0, 0.0, 1.0), relief, depth));
    highp float diffuse = max(dot(normal, lightDirection), 0.0) / lightDirection.z;
    highp vec3 halfway = normalize(lightDirection + vec3(0.0, 0.0, 1.0));
    highp float specular = pow(max(dot(normal, halfway), 0.0), 4.0 + 60.0 * shininess) * shininess * depth;
    highp vec3 lit = surface * diffuse * (1.0 + kBrightnessLight * brightness) + vec3(specular);
#endif

    highp vec3 toned = tonedPainting(lit, color);
    gl_FragColor = vec4(toned * color.a, color.a);
#ifdef QV_PAINT_CACHE
#ifdef QV_FLAT_CANVAS
    gl_FragColor = mix(color, gl_FragColor, paintGap.a);
#else
    gl_FragColor = mix(color, gl_FragColor, texture2D(_mask, vTexcoord).r);
#endif
#endif
#endif
}
