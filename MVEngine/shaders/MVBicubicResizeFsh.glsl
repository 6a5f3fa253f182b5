precision highp float;

uniform highp sampler2D sourceTexture;
// One texel of the input: the distance between neighbouring taps.
uniform highp vec2 texelStep;

varying highp vec2 vTexcoord;

// Weights of the four taps around a point a fraction t past the second of them: the cubic
// convolution kernel of Keys with a = -0.75, the one common image libraries resize with.
vec4 cubicWeights(float t) {
    const float a = -0.75;
    float s = 1.0 - t;
    float w0 = ((a * (t + 1.0) - 5.0 * a) * (t + 1.0) + 8.0 * a) * (t + 1.0) - 4.0 * a;
    float w1 = ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
    float w2 = ((a + 2.0) * s - (a + 3.0)) * s * s + 1.0;
    return vec4(w0, w1, w2, 1.0 - w0 - w1 - w2);
}

vec4 row(vec2 first, vec4 weights) {
    vec2 dx = vec2(texelStep.x, 0.0);
    return weights.x * texture2D(sourceTexture, first) + weights.y * texture2D(sourceTexture, first + dx) +
           weights.z * texture2D(sourceTexture, first + 2.0 * dx) + weights.w * texture2D(sourceTexture, first + 3.0 * dx);
}

void main() {
    // In input pixels, texel centres at whole numbers; the taps sit on the centres of the 4 × 4
    // texels around the point, so the texture's own filtering adds nothing.
    vec2 position = vTexcoord / texelStep - 0.5;
    vec2 base = floor(position);
    vec2 fraction = position - base;
    vec4 wx = cubicWeights(fraction.x);
    vec4 wy = cubicWeights(fraction.y);
    vec2 first = (base - 0.5) * texelStep;
    vec2 dy = vec2(0.0, texelStep.y);
    gl_FragColor = wy.x * row(first, wx) + wy.y * row(first + dy, wx) + wy.z * row(first + 2.0 * dy, wx) +
                   wy.w * row(first + 3.0 * dy, wx);
}
