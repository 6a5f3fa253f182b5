attribute vec4 position;
attribute vec3 barycentric;
attribute vec4 shadowMaskAndWidth;
attribute vec3 edge01;
attribute vec3 edge12;
attribute vec3 edge20;
attribute vec4 color;
attribute vec4 shadowColor;

uniform mat4 modelview;
uniform mat4 projection;

// Signed distances (positive outside) to the given triangle's edges 0→1, 1→2 and 2→0.
varying highp vec3 vDistances;
varying highp vec4 vShadowMaskAndWidth;
varying mediump vec4 vColor;
varying mediump vec4 vShadowColor;

float distanceToLine(vec3 line, vec2 point) {
    return dot(line, vec3(point, 1.0)) / max(length(line.xy), 1e-20);
}

void main() {
    gl_Position = projection * modelview * vec4(position.xy, 0.0, 1.0);
    // The distances are linear over the triangle, so interpolating the corners' values gives the
    // fragment's. Every corner of the enlarged triangle lies on the two moved lines beside it, the
    // shadow width outside their edges; only the distance to the opposite edge is its own. The
    // corner's barycentric unit vector picks that one (corner 0 faces edge 1→2, corner 1 edge 2→0,
    // corner 2 edge 0→1), which keeps far-flung corners of thin triangles exact.
    float width = shadowMaskAndWidth.w;
    vec3 measured = vec3(distanceToLine(edge01, position.xy), distanceToLine(edge12, position.xy),
                         distanceToLine(edge20, position.xy));
    vec3 apex = barycentric.zxy;
    vDistances = mix(vec3(width), measured, apex);
    vShadowMaskAndWidth = shadowMaskAndWidth;
    vColor = color;
    vShadowColor = shadowColor;
}
