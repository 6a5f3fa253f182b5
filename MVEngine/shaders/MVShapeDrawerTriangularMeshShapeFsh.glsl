precision highp float;

uniform float opacity;

varying highp vec3 vDistances;
varying highp vec4 vShadowMaskAndWidth;
varying mediump vec4 vColor;
varying mediump vec4 vShadowColor;

void main() {
    vec3 shadowed = step(0.5, vShadowMaskAndWidth.xyz);
    float width = vShadowMaskAndWidth.w;
    // Edges without a shadow stay sharp: nothing beyond them, although the enlarged triangle
    // covers the band there.
    if (any(greaterThan(vDistances * (1.0 - shadowed), vec3(0.0)))) discard;
    // Along shadowed edges the fill falls off over one pixel into the shadow band, which reaches
    // the shadow width beyond the edge; between two shadowed edges the band has a square corner.
    vec3 fill3 = mix(vec3(1.0), clamp(0.5 - vDistances, 0.0, 1.0), shadowed);
    vec3 band3 = mix(vec3(1.0), clamp(width + 0.5 - vDistances, 0.0, 1.0), shadowed);
    float fill = min(fill3.x, min(fill3.y, fill3.z));
    float shadow = max(min(band3.x, min(band3.y, band3.z)) - fill, 0.0);
    vec4 result = vec4(vColor.rgb * vColor.a, vColor.a) * fill +
                  vec4(vShadowColor.rgb * vShadowColor.a, vShadowColor.a) * shadow;
    if (result == vec4(0.0)) discard;
    gl_FragColor = result * opacity;
}
