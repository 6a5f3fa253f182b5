precision highp float;

uniform highp sampler2D sourceTexture;
// The input smoothed (edge-preserving) at a quarter of its size.
uniform highp sampler2D smoothTexture;
// 256 entries, entry v at texel v in red and entry v + 1 (the last one again at 255) in green, so
// that one fetch reads both entries around a value.
uniform highp sampler2D toneLUT;
// A ramp of at most 256 colours from black (0) to white (1) that colours the grey.
uniform highp sampler2D colorGradient;
// Weights of red, green and blue in the grey value; they sum to 1.
uniform highp vec3 colorFilter;
// The factor of the grey's distance from its smoothed value: above 1 adds local contrast.
uniform highp float structure;

varying highp vec2 vTexcoord;

// Entry x (0..1) of the 256-entry table, interpolated between the two entries around it here, so
// that every level lands exactly on its entry. The position is positive: truncation takes its
// whole part, cheaper than floor() on a software renderer.
highp float toneEntry(highp float x) {
    highp float position = clamp(x, 0.0, 1.0) * 255.0;
    highp float index = float(int(position));
    highp vec2 around = texture2D(toneLUT, vec2((index + 0.5) / 256.0, 0.5)).rg;
    return mix(around.x, around.y, position - index);
}

highp vec3 straightColor(highp vec4 c) {
    return c.a > 0.0 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
}

// MV_GREY_RAMP, defined while the gradient is the processor's own black-to-white ramp of 256
// entries, computes what the filtered read of that ramp gives instead of fetching it: the ramp's
// entry i is i / 255 at texel centre (i + 0.5) / 256, clamped at its ends.
void main() {
    vec4 source = texture2D(sourceTexture, vTexcoord);
    highp float grey = dot(straightColor(source), colorFilter);
    highp float smoothGrey = dot(straightColor(texture2D(smoothTexture, vTexcoord)), colorFilter);
    grey = smoothGrey + (grey - smoothGrey) * structure;
    highp float toned = toneEntry(grey);
#ifdef MV_GREY_RAMP
    highp vec3 colored = vec3(clamp((toned * 256.0 - 0.5) / 255.0, 0.0, 1.0));
#else
    highp vec3 colored = texture2D(colorGradient, vec2(toned, 0.5)).rgb;
#endif
    gl_FragColor = vec4(colored * source.a, source.a);
}
