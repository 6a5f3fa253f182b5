attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;

varying highp vec2 vTexcoord;
// Where the fragment lies in the unit square of the framebuffer: where the input image is read.
varying highp vec2 vImageCoord;

void main() {
    vTexcoord = (texture * vec3(texcoord, 1.0)).xy;
    gl_Position = projection * modelview * position;
    vImageCoord = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
}
