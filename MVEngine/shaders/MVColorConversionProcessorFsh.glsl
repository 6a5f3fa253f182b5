precision highp float;

uniform highp sampler2D sourceTexture;
// 0: RGB to HSV; 4: RGB to luminance; any other value copies the colour unchanged. A float, so
// that no stored mode wraps around onto one of the conversions.
uniform highp float mode;

varying highp vec2 vTexcoord;

// Hue, saturation and value in 0..1 (hue as a fraction of the circle, red at 0); hue 0 for greys.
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
        hue /= 6.0;
        if (hue < 0.0) hue += 1.0;
    }
    float saturation = maximum > 0.0 ? range / maximum : 0.0;
    return vec3(hue, saturation, maximum);
}

void main() {
    vec4 color = texture2D(sourceTexture, vTexcoord);
    if (mode == 0.0) {
        gl_FragColor = vec4(hsvFromRGB(color.rgb), color.a);
    } else if (mode == 4.0) {
        // The weights of ITU-R BT.601, in every colour channel so that one-channel targets get it.
        gl_FragColor = vec4(vec3(dot(color.rgb, vec3(0.299, 0.587, 0.114))), color.a);
    } else {
        gl_FragColor = color;
    }
}
