precision highp float;

// The input level as the pyramid made it.
uniform highp sampler2D sourceTexture;
// The input level after its blue-yellow step: final at pixels whose column and row share parity.
uniform highp sampler2D currentLevelTexture;
uniform highp vec2 inputTextureSize;
uniform highp vec2 outputTextureSize;
// How much of each channel's detail comes back.
uniform highp vec4 compressionFactor;
// Whether the output is the input level itself (the finest) rather than the next finer one.
uniform bool sameSize;

varying highp vec2 vTexcoord;
varying highp vec2 vTexelOffset;
varying highp vec2 vGrid;

// Edge-avoiding weight of a neighbour: small across a step in the original luminance.
float edgeWeight(float value, float neighbour) {
    return 1.0 / (abs(value - neighbour) + 1e-3);
}

void accumulate(vec2 pixel, vec2 step, float value, inout vec4 current, inout vec4 original, inout float total) {
    vec2 neighbour = pixel + step;
    if (neighbour.x < 0.0 || neighbour.y < 0.0 || neighbour.x >= inputTextureSize.x ||
        neighbour.y >= inputTextureSize.y)
        return;
    vec2 coordinate = (pixel + 0.5) / inputTextureSize + step * vTexelOffset;
    vec4 o = texture2D(sourceTexture, coordinate);
    float w = edgeWeight(value, o.r);
    original += w * o;
    current += w * texture2D(currentLevelTexture, coordinate);
    total += w;
}

// The input level's final value at a pixel.
vec4 completed(vec2 pixel) {
    vec2 coordinate = (pixel + 0.5) / inputTextureSize;
    vec2 parity = mod(pixel, 2.0);
    if (parity.x == parity.y) return texture2D(currentLevelTexture, coordinate);
    vec4 value = texture2D(sourceTexture, coordinate);
    vec4 current = vec4(0.0);
    vec4 original = vec4(0.0);
    float total = 0.0;
    accumulate(pixel, vec2(-1.0, 0.0), value.r, current, original, total);
    accumulate(pixel, vec2(1.0, 0.0), value.r, current, original, total);
    accumulate(pixel, vec2(0.0, -1.0), value.r, current, original, total);
    accumulate(pixel, vec2(0.0, 1.0), value.r, current, original, total);
    return current / total + compressionFactor * (value - original / total);
}

void main() {
    vec2 pixel = floor(vGrid * inputTextureSize);
    if (sameSize) {
        gl_FragColor = completed(pixel);
        return;
    }
    // On the finer level the input's pixels land at even columns of even rows; the others are
    // rebuilt by that level's own steps and keep a stand-in until then.
    vec2 parity = mod(floor(vTexcoord * outputTextureSize), 2.0);
    if (parity.x == 0.0 && parity.y == 0.0) {
        gl_FragColor = completed(pixel);
    } else {
        gl_FragColor = texture2D(currentLevelTexture, (pixel + 0.5) / inputTextureSize);
    }
}
