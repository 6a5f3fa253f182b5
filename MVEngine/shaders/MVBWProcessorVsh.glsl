attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
uniform highp vec2 grainScaling;

varying highp vec2 vTexcoord;
varying highp vec2 vGrainTexcoord;

void main() {
    // Projective source rects as in the passthrough shader: the division by q travels to every
    // fragment through the perspective-correct interpolation.
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    // One grain texel per output pixel: a tiling grain repeats, one of the output's size maps 1:1.
    vGrainTexcoord = vTexcoord * grainScaling;
    gl_Position = (projection * modelview * position) / abs(q);
}
