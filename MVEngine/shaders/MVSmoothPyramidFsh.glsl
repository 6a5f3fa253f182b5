precision highp float;

uniform highp sampler2D sourceTexture;
// The distance between neighbouring taps (one texel of the pyramid's input).
uniform highp vec2 texelStep;

varying highp vec2 vTexcoord;

// A 3 × 3 binomial kernel (1 2 1 along each axis): with the centre tap between two source texels,
// as it is when a level halves its source, the taps weigh four texels 1 3 3 1 along each axis.
void main() {
    vec2 dx = vec2(texelStep.x, 0.0);
    vec2 dy = vec2(0.0, texelStep.y);
    vec4 above = texture2D(sourceTexture, vTexcoord - dx - dy) + 2.0 * texture2D(sourceTexture, vTexcoord - dy) +
                 texture2D(sourceTexture, vTexcoord + dx - dy);
    vec4 middle = texture2D(sourceTexture, vTexcoord - dx) + 2.0 * texture2D(sourceTexture, vTexcoord) +
                  texture2D(sourceTexture, vTexcoord + dx);
    vec4 below = texture2D(sourceTexture, vTexcoord - dx + dy) + 2.0 * texture2D(sourceTexture, vTexcoord + dy) +
                 texture2D(sourceTexture, vTexcoord + dx + dy);
    gl_FragColor = (above + 2.0 * middle + below) / 16.0;
}
