precision highp float;

uniform highp sampler2D sourceTexture;
// One texel of the pyramid's input.
uniform highp vec2 texelStep;

varying highp vec2 vTexcoord;

// Two halvings of MVHalvingPyramidFsh (1 3 3 1 along each axis, then two texels equally) weigh the
// six input texels around a target pixel that covers four 1 3 4 4 3 1 along each axis. Three
// bilinear taps 1.75 texels apart, weighed 1 2 1, take them exactly, in one pass over a quarter of
// the pixels the first halving draws. In the levels after the first, whose source texels are four
// input texels wide or more, the taps stay within the two source texels on either side of the
// centre and weigh them equally, as the halvings there do.
void main() {
    vec2 dx = vec2(1.75 * texelStep.x, 0.0);
    vec2 dy = vec2(0.0, 1.75 * texelStep.y);
    vec4 above = texture2D(sourceTexture, vTexcoord - dx - dy) + 2.0 * texture2D(sourceTexture, vTexcoord - dy) +
                 texture2D(sourceTexture, vTexcoord + dx - dy);
    vec4 middle = texture2D(sourceTexture, vTexcoord - dx) + 2.0 * texture2D(sourceTexture, vTexcoord) +
                  texture2D(sourceTexture, vTexcoord + dx);
    vec4 below = texture2D(sourceTexture, vTexcoord - dx + dy) + 2.0 * texture2D(sourceTexture, vTexcoord + dy) +
                 texture2D(sourceTexture, vTexcoord + dx + dy);
    gl_FragColor = (above + 2.0 * middle + below) / 16.0;
}
