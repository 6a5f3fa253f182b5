attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
uniform highp float aspectRatio;
uniform highp vec2 canvasScaling;
uniform highp float microBrushScaling;

varying highp vec2 vTexcoord;
varying highp vec2 vCanvasTexcoord;
varying highp vec2 vNoiseTexcoord;

// What each uniform does is written in the holder, app/features/artistic/QVPaintingVsh.h.
void main() {
    // The texture matrix may be projective (see the engine's passthrough vertex shader): dividing
    // by q here and the clip position by |q| keeps the mapping exact per fragment.
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    vCanvasTexcoord = vTexcoord * canvasScaling;
    vNoiseTexcoord = vec2(vTexcoord.x * aspectRatio, vTexcoord.y) * 4.0;
    gl_Position = (projection * modelview * position) / abs(q);
}
