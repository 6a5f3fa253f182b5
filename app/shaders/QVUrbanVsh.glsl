attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
uniform highp vec2 urbanScaling;
uniform highp mat2 urbanRotation;
uniform bool tileableMapping;
uniform highp float aspectRatio;

varying highp vec2 vTexcoord;
varying highp vec2 vUrbanTexcoord;

// What each uniform does is written in the holder, app/features/tone/QVUrbanVsh.h.
void main() {
    // The texture matrix may be projective (see the engine's passthrough vertex shader): dividing
    // by q here and the clip position by |q| keeps the mapping exact per fragment.
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    // Turned about the photo's centre.
    highp vec2 centred = vTexcoord - 0.5;
    if (tileableMapping) {
        vUrbanTexcoord = urbanRotation * (centred * urbanScaling) + 0.5;
    } else {
        highp vec2 turned = urbanRotation * centred;
        // Covers the turned photo with the texture's proportions kept: the texture's excess is
        // cut evenly from both sides.
        turned = aspectRatio >= 1.0 ? vec2(turned.x, turned.y / aspectRatio) : vec2(turned.x * aspectRatio, turned.y);
        vUrbanTexcoord = turned + 0.5;
    }
    gl_Position = (projection * modelview * position) / abs(q);
}
