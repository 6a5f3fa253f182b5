attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// One texel of the source.
uniform highp vec2 texelOffset;

varying highp vec2 vCenter;
// The neighbours: above (left, centre, right), below (left, centre, right), then left and right.
varying highp vec4 vAbove;
varying highp vec4 vAboveRightBelowLeft;
varying highp vec4 vBelow;
varying highp vec4 vLeftRight;

void main() {
    vCenter = (texture * vec3(texcoord, 1.0)).xy;
    vec2 dx = vec2(texelOffset.x, 0.0);
    vec2 dy = vec2(0.0, texelOffset.y);
    vAbove = vec4(vCenter - dy - dx, vCenter - dy);
    vAboveRightBelowLeft = vec4(vCenter - dy + dx, vCenter + dy - dx);
    vBelow = vec4(vCenter + dy, vCenter + dy + dx);
    vLeftRight = vec4(vCenter - dx, vCenter + dx);
    gl_Position = projection * modelview * position;
}
