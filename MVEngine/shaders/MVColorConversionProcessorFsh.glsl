precision highp float;

uniform highp sampler2D sourceTexture;
// 0: RGB to HSV; 4: RGB to luminance; any other value copies the colour unchanged. A float, so
// that no stored mode wraps around onto one of the conversions.
uniform highp float mode;

varying highp vec2 vTexcoord;

// Hue, saturation and value in 0..1 (hue as a fraction of the circle, red at 0); hue 0 for greys.
// Written with selections rather than branches, so that a renderer that runs every branch for
// every pixel does only this arithmetic once.
vec3 hsvFromRGB(vec3 c) {
    float maximum = max(c.r, max(c.g, c.b));
    float range = maximum - min(c.r, min(c.g, c.b));
    // The sector of the largest channel and the difference of the other two within it.
    vec2 sector = maximum == c.r ? vec2(0.0, c.g - c.b) : (maximum == c.g ? vec2(2.0, c.b - c.r) : vec2(4.0, c.r - c.g));
    float hue = (sector.x + sector.y / (range > 0.0 ? range : 1.0)) / 6.0;
    hue = range > 0.0 ? (hue < 0.0 ? hue + 1.0 : hue) : 0.0;
    float saturation = maximum > 0.0 ? range / maximum : 0.0;
    return vec3(hue, saturation, maximum);
}

void main() {
    vec4 color = texture2D(sourceTexture, vTexcoord);
    // The weights of ITU-R BT.601, in every colour channel so that one-channel targets get it.
    vec4 luminance = vec4(vec3(dot(color.rgb, vec3(0.299, 0.587, 0.114))), color.a);
    gl_FragColor = mode == 0.0 ? vec4(hsvFromRGB(color.rgb), color.a) : (mode == 4.0 ? luminance : color);
}
