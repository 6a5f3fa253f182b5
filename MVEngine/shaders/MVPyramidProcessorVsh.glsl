attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// Both (1, 1) and (0, 0) except for nearest-neighbour draws, where they make target pixel j of a
// level land on the centre of source texel 2j (or, upwards, of texel j / 2).
uniform highp vec2 texelScaling;
uniform highp vec2 texelOffset;

varying highp vec2 vTexcoord;

void main() {
    vTexcoord = (texture * vec3(texcoord, 1.0)).xy * texelScaling + texelOffset;
    gl_Position = projection * modelview * position;
}
