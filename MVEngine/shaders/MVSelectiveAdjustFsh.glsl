precision highp float;

uniform highp sampler2D sourceTexture;
#ifndef MV_PACKED_COLOR
// Hue, saturation and value of the input, each 0..1 (hue a fraction of the circle, red at 0);
// sampled without filtering, as a blend of hues on either side of 0 is a hue far from both.
uniform highp sampler2D hsvTexture;
#else
// The packed texture's size in texels: its hue is read at the centre of the texel under the
// pixel, unblended for the same reason, while its colour is sampled as the input's is.
uniform highp vec2 packedTextureSize;
#endif
#ifdef MV_RANGE_TABLE
// Float entries, entry i at texel i: the factors below, weighted for the hue byte i of the HSV
// copy (saturation factor, luminance factor, hue offset).
uniform highp sampler2D rangeFactors;
#else
// Per range: a saturation factor, a luminance (value) factor and a hue offset in turns.
uniform highp float redSaturation;
uniform highp float redLuminance;
uniform highp float redHue;
uniform highp float orangeSaturation;
uniform highp float orangeLuminance;
uniform highp float orangeHue;
uniform highp float yellowSaturation;
uniform highp float yellowLuminance;
uniform highp float yellowHue;
uniform highp float greenSaturation;
uniform highp float greenLuminance;
uniform highp float greenHue;
uniform highp float cyanSaturation;
uniform highp float cyanLuminance;
uniform highp float cyanHue;
uniform highp float blueSaturation;
uniform highp float blueLuminance;
uniform highp float blueHue;
#endif

varying highp vec2 vTexcoord;

// fract() of values known to be positive: their whole parts by truncation, the same values for a
// fraction of the work on a software renderer, which builds fract() on a general floor.
float positiveFract(float x) {
    return x - float(int(x));
}

vec3 positiveFract(vec3 x) {
    return x - vec3(ivec3(x));
}

#ifdef MV_RANGE_TABLE
// The same hue, in the same operations, as the branches below, but by selections: a software
// renderer runs both sides of a branch its pixels disagree on.
vec3 hsvFromRGB(vec3 c) {
    float maximum = max(c.r, max(c.g, c.b));
    float range = maximum - min(c.r, min(c.g, c.b));
    vec2 sector = maximum == c.r ? vec2(0.0, c.g - c.b) : (maximum == c.g ? vec2(2.0, c.b - c.r) : vec2(4.0, c.r - c.g));
    float hue = range > 0.0 ? positiveFract((sector.x + sector.y / (range > 0.0 ? range : 1.0)) / 6.0 + 1.0) : 0.0;
    return vec3(hue, maximum > 0.0 ? range / maximum : 0.0, maximum);
}
#else
vec3 hsvFromRGB(vec3 c) {
    float maximum = max(c.r, max(c.g, c.b));
    float range = maximum - min(c.r, min(c.g, c.b));
    float hue = 0.0;
    if (range > 0.0) {
        if (maximum == c.r) {
            hue = (c.g - c.b) / range;
        } else if (maximum == c.g) {
            hue = 2.0 + (c.b - c.r) / range;
        } else {
            hue = 4.0 + (c.r - c.g) / range;
        }
        hue = positiveFract(hue / 6.0 + 1.0);
    }
    return vec3(hue, maximum > 0.0 ? range / maximum : 0.0, maximum);
}

// 1 at the centre, falling linearly to 0 at the previous and the next centre (hues in turns).
float tent(float hue, float previous, float centre, float next) {
    // hue - centre lies above -1.
    float d = positiveFract(hue - centre + 1.5) - 0.5;
    float width = d >= 0.0 ? fract(next - centre + 1.0) : fract(centre - previous + 1.0);
    return max(1.0 - abs(d) / width, 0.0);
}
#endif

vec3 rgbFromHSV(vec3 c) {
    vec3 k = clamp(abs(positiveFract(c.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return c.z * mix(vec3(1.0), k, c.y);
}

#ifdef MV_PACKING_PASS
// The texture of the MV_PACKED_COLOR program, made from an opaque input and its HSV copy.
void main() {
    gl_FragColor = vec4(texture2D(sourceTexture, vTexcoord).rgb, texture2D(hsvTexture, vTexcoord).x);
}
#else
// MV_RANGE_TABLE reads the three weighted factors of the hue byte from the processor's table
// instead of weighing the ranges here; MV_PACKED_COLOR draws an opaque input from one texture
// that carries its hue byte in place of alpha.
void main() {
#ifdef MV_PACKED_COLOR
    vec4 texel = texture2D(sourceTexture, vTexcoord);
    vec3 straight = texel.rgb;
    float hue = texture2D(sourceTexture, (floor(vTexcoord * packedTextureSize) + 0.5) / packedTextureSize).a;
    const float alpha = 1.0;
#else
    vec4 source = texture2D(sourceTexture, vTexcoord);
    vec3 straight = source.a > 0.0 ? clamp(source.rgb / source.a, 0.0, 1.0) : vec3(0.0);
    float hue = texture2D(hsvTexture, vTexcoord).x;
    float alpha = source.a;
#endif

#ifdef MV_RANGE_TABLE
    vec3 factors = texture2D(rangeFactors, vec2((hue * 255.0 + 0.5) / 256.0, 0.5)).rgb;
    float saturationFactor = factors.x;
    float luminanceFactor = factors.y;
    float hueOffset = factors.z;
#else
    // Centres at 0, 30, 60, 120, 180 and 240 degrees.
    float wRed = tent(hue, 240.0 / 360.0, 0.0, 30.0 / 360.0);
    float wOrange = tent(hue, 0.0, 30.0 / 360.0, 60.0 / 360.0);
    float wYellow = tent(hue, 30.0 / 360.0, 60.0 / 360.0, 120.0 / 360.0);
    float wGreen = tent(hue, 60.0 / 360.0, 120.0 / 360.0, 180.0 / 360.0);
    float wCyan = tent(hue, 120.0 / 360.0, 180.0 / 360.0, 240.0 / 360.0);
    float wBlue = tent(hue, 180.0 / 360.0, 240.0 / 360.0, 0.0);
    float total = max(wRed + wOrange + wYellow + wGreen + wCyan + wBlue, 1e-6);

    float saturationFactor = (wRed * redSaturation + wOrange * orangeSaturation + wYellow * yellowSaturation +
                              wGreen * greenSaturation + wCyan * cyanSaturation + wBlue * blueSaturation) / total;
    float luminanceFactor = (wRed * redLuminance + wOrange * orangeLuminance + wYellow * yellowLuminance +
                             wGreen * greenLuminance + wCyan * cyanLuminance + wBlue * blueLuminance) / total;
    float hueOffset = (wRed * redHue + wOrange * orangeHue + wYellow * yellowHue + wGreen * greenHue +
                       wCyan * cyanHue + wBlue * blueHue) / total;
#endif

    vec3 hsv = hsvFromRGB(straight);
    // Greys have no hue: the less saturated a pixel, the less its luminance changes.
    vec3 adjusted = vec3(positiveFract(hsv.x + hueOffset + 1.0), clamp(hsv.y * saturationFactor, 0.0, 1.0),
                         clamp(hsv.z * mix(1.0, luminanceFactor, hsv.y), 0.0, 1.0));
    vec3 result = hsv.y > 0.0 ? rgbFromHSV(adjusted) : straight;
    gl_FragColor = vec4(result * alpha, alpha);
}
#endif
