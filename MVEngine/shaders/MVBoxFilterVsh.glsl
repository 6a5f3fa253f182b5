attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// One texel along the pass's axis.
uniform highp vec2 texelOffset;

// The centre and, per row, the taps one and two steps before (xy) and after (zw) it.
varying highp vec2 vCenter;
varying highp vec4 vTaps[2];

void main() {
    vCenter = (texture * vec3(texcoord, 1.0)).xy;
    vTaps[0] = vec4(vCenter - texelOffset, vCenter + texelOffset);
    vTaps[1] = vec4(vCenter - 2.0 * texelOffset, vCenter + 2.0 * texelOffset);
    gl_Position = projection * modelview * position;
}
