precision highp float;

uniform bool filled;
uniform float opacity;

varying highp vec2 vOffset;
varying highp vec4 vLineBounds;
varying highp vec4 vShadowBounds;
varying mediump vec4 vColor;
varying mediump vec4 vShadowColor;

void main() {
    float inside;
    float shadowed;
    if (filled) {
        // The offset is relative to the centre and the bounds' first two components are the
        // radii; the distance to the ellipse's edge is its implicit function over its gradient.
        vec2 radii = max(vLineBounds.xy, vec2(1e-4));
        float k0 = length(vOffset / radii);
        float k1 = length(vOffset / (radii * radii));
        float distance = k1 > 0.0 ? k0 * (k0 - 1.0) / k1 : -min(radii.x, radii.y);
        inside = clamp(0.5 - distance, 0.0, 1.0);
        // The shadow bound includes the unit of fall-off.
        shadowed = clamp(vShadowBounds.x - 0.5 - distance, 0.0, 1.0);
    } else {
        // Across the ring the offset runs from the inner to the outer edge of the quads.
        float across = abs(vOffset.y);
        inside = clamp(vLineBounds.y + 0.5 - across, 0.0, 1.0);
        shadowed = clamp(vShadowBounds.y - 0.5 - across, 0.0, 1.0);
    }
    // The shadow pass lies under the stroke pass of the same quads: where the ellipse covers part
    // of a pixel, the shadow is divided by what the stroke leaves through.
    float band = max(shadowed - inside, 0.0);
    float shadow = inside < 1.0 ? band / (1.0 - inside) : 0.0;
    vec4 result = vec4(vColor.rgb * vColor.a, vColor.a) * inside +
                  vec4(vShadowColor.rgb * vShadowColor.a, vShadowColor.a) * shadow;
    if (result == vec4(0.0)) discard;
    gl_FragColor = result * opacity;
}
