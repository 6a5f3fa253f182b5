precision highp float;

uniform highp sampler2D sourceTexture;
// One texel of the pyramid's input.
uniform highp vec2 texelStep;

varying highp vec2 vTexcoord;

// The smoothed halving of MVSmoothPyramidFsh in four bilinear taps instead of nine. Where a level
// halves its source the centre lies between two source texels; a tap three quarters of a step to
// either side weighs the two texels there 1 : 3, so the four taps weigh four texels 1 3 3 1 along
// each axis in the first level, and (the step being a texel of the input) two texels equally in
// the levels after it, as the nine taps do.
void main() {
    vec2 d = 0.75 * texelStep;
    gl_FragColor = 0.25 * (texture2D(sourceTexture, vTexcoord - d) + texture2D(sourceTexture, vTexcoord + d) +
                           texture2D(sourceTexture, vTexcoord + vec2(d.x, -d.y)) +
                           texture2D(sourceTexture, vTexcoord + vec2(-d.x, d.y)));
}
