attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;

varying highp vec2 vTexcoord;

void main() {
    // A source quad that is no parallelogram makes "texture" projective: its third component q
    // varies over the square. Dividing the coordinate by q here and the clip position by |q| makes
    // the GPU's perspective-correct interpolation carry the division to every fragment, so the
    // mapping is exact there. Affine matrices give q = 1 and change nothing; a degenerate (zero)
    // matrix samples at its first two components as they are.
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    gl_Position = (projection * modelview * position) / abs(q);
}
