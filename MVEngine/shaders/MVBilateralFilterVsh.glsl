attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// One texel along the pass's axis.
uniform highp vec2 texelOffset;

// The centre and, per row, the taps k steps before (xy) and after (zw) it, k = 1 ... 4. Packed in
// pairs, the nine coordinates take five varying vectors.
varying highp vec2 vCenter;
varying highp vec4 vTaps[4];

void main() {
    vCenter = (texture * vec3(texcoord, 1.0)).xy;
    for (int i = 0; i < 4; ++i) {
        vec2 step = float(i + 1) * texelOffset;
        vTaps[i] = vec4(vCenter - step, vCenter + step);
    }
    gl_Position = projection * modelview * position;
}
