precision highp float;

uniform float opacity;

varying highp vec2 vOffset;
varying highp vec4 vLineBounds;
varying highp vec4 vShadowBounds;
varying mediump vec4 vColor;
varying mediump vec4 vShadowColor;

// How much of the pixel at the offset lies inside the bounds: (extent towards negative x, towards
// negative y, towards positive x, towards positive y), with a fall-off of one pixel centred on
// each boundary.
float coverage(vec2 offset, vec4 bounds) {
    vec2 extent = vec2(offset.x < 0.0 ? bounds.x : bounds.z, offset.y < 0.0 ? bounds.y : bounds.w);
    vec2 inside = clamp(extent - abs(offset) + 0.5, 0.0, 1.0);
    return inside.x * inside.y;
}

void main() {
    float line = coverage(vOffset, vLineBounds);
    // The shadow pass lies under the stroke pass of the same quads. Where the line covers part of
    // a pixel, the stroke is composited over the shadow, so the shadow is divided by what the
    // stroke leaves through: together they give the line's and the band's coverage exactly.
    float band = max(coverage(vOffset, vShadowBounds) - line, 0.0);
    float shadow = line < 1.0 ? band / (1.0 - line) : 0.0;
    vec4 result = vec4(vColor.rgb * vColor.a, vColor.a) * line +
                  vec4(vShadowColor.rgb * vShadowColor.a, vShadowColor.a) * shadow;
    // A stroke fragment in the shadow band (or a shadow fragment on the line) has nothing to add;
    // writing it would erase what the other pass drew there when blending is off.
    if (result == vec4(0.0)) discard;
    gl_FragColor = result * opacity;
}
