attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// The grain's coordinate is the image's scaled by this and moved by grainOffset.
uniform highp vec2 grainScaling;
uniform highp vec2 grainOffset;

varying highp vec2 vTexcoord;
varying highp vec2 vGrainTexcoord;

void main() {
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    vGrainTexcoord = vTexcoord * grainScaling + grainOffset;
    gl_Position = (projection * modelview * position) / abs(q);
}
