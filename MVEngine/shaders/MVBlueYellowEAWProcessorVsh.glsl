attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// One texel of the level.
uniform highp vec2 texelOffset;

varying highp vec2 vTexcoord;
varying highp vec2 vTexelOffset;

void main() {
    vTexcoord = (texture * vec3(texcoord, 1.0)).xy;
    vTexelOffset = texelOffset;
    gl_Position = projection * modelview * position;
}
