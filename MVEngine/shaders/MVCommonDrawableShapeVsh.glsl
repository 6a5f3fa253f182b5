attribute vec4 position;
attribute vec2 offset;
attribute vec4 lineBounds;
attribute vec4 shadowBounds;
attribute vec4 color;
attribute vec4 shadowColor;

uniform mat4 modelview;
uniform mat4 projection;

varying highp vec2 vOffset;
varying highp vec4 vLineBounds;
varying highp vec4 vShadowBounds;
varying mediump vec4 vColor;
varying mediump vec4 vShadowColor;

void main() {
    gl_Position = projection * modelview * vec4(position.xy, 0.0, 1.0);
    vOffset = offset;
    vLineBounds = lineBounds;
    vShadowBounds = shadowBounds;
    vColor = color;
    vShadowColor = shadowColor;
}
