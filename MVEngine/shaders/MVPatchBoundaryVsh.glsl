attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// One texel of the mask in normalised coordinates.
uniform highp vec2 texelOffset;

varying highp vec2 vTexcoord;
varying highp vec2 vLeft;
varying highp vec2 vRight;
varying highp vec2 vUp;
varying highp vec2 vDown;

void main() {
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    vLeft = vTexcoord - vec2(texelOffset.x, 0.0);
    vRight = vTexcoord + vec2(texelOffset.x, 0.0);
    vUp = vTexcoord - vec2(0.0, texelOffset.y);
    vDown = vTexcoord + vec2(0.0, texelOffset.y);
    gl_Position = (projection * modelview * position) / abs(q);
}
