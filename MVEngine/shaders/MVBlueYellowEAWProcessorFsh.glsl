precision highp float;

// The level as the pyramid made it.
uniform highp sampler2D sourceTexture;
// The level as rebuilt so far: its pixels at even columns of even rows are final.
uniform highp sampler2D currentLevelTexture;
uniform highp vec2 textureSize;
// How much of each channel's detail comes back.
uniform highp vec4 compressionFactor;

varying highp vec2 vTexcoord;
varying highp vec2 vTexelOffset;

// Edge-avoiding weight of a neighbour: small across a step in the original luminance.
float edgeWeight(float value, float neighbour) {
    return 1.0 / (abs(value - neighbour) + 1e-3);
}

void accumulate(vec2 pixel, vec2 step, float value, inout vec4 current, inout vec4 original, inout float total) {
    vec2 neighbour = pixel + step;
    if (neighbour.x < 0.0 || neighbour.y < 0.0 || neighbour.x >= textureSize.x || neighbour.y >= textureSize.y) return;
    vec2 coordinate = vTexcoord + step * vTexelOffset;
    vec4 o = texture2D(sourceTexture, coordinate);
    float w = edgeWeight(value, o.r);
    original += w * o;
    current += w * texture2D(currentLevelTexture, coordinate);
    total += w;
}

void main() {
    vec2 pixel = floor(vTexcoord * textureSize);
    vec2 parity = mod(pixel, 2.0);
    if (parity.x != 1.0 || parity.y != 1.0) {
        gl_FragColor = texture2D(currentLevelTexture, vTexcoord);
        return;
    }
    // Predicted from the diagonal neighbours, weighted by the original; the detail is what the
    // prediction misses of the original.
    vec4 value = texture2D(sourceTexture, vTexcoord);
    vec4 current = vec4(0.0);
    vec4 original = vec4(0.0);
    float total = 0.0;
    accumulate(pixel, vec2(-1.0, -1.0), value.r, current, original, total);
    accumulate(pixel, vec2(1.0, -1.0), value.r, current, original, total);
    accumulate(pixel, vec2(-1.0, 1.0), value.r, current, original, total);
    accumulate(pixel, vec2(1.0, 1.0), value.r, current, original, total);
    gl_FragColor = current / total + compressionFactor * (value - original / total);
}
