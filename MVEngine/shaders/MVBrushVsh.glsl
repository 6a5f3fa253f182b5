attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;

varying highp vec2 vTexcoord;

void main() {
    vTexcoord = (texture * vec3(texcoord, 1.0)).xy;
    gl_Position = projection * modelview * position;
}
