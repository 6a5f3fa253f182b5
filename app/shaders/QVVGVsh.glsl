attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;

varying highp vec2 vTexcoord;

void main() {
    // A projective source rectangle divides the coordinate by q here and the clip position by |q|,
    // so that perspective-correct interpolation makes the mapping exact at every fragment.
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    gl_Position = (projection * modelview * position) / abs(q);
}
