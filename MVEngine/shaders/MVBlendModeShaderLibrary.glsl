// The engine's blend modes (MVBlendMode) after the W3C Compositing and Blending formulas, shared by
// every shader that blends. mvBlend works on straight colours; mvBlendOver takes and gives
// premultiplied colours, as the engine's textures hold them.
precision highp float;

// B(Cb, Cs) of the mode for a backdrop colour Cb and a source colour Cs, channel by channel:
// 0 normal, 1 darken, 2 multiply, 3 hard light, 4 soft light, 5 lighten, 6 screen, 7 colour burn,
// 8 overlay, 9 plus lighter, 10 plus darker; other values blend as normal.
vec3 mvMultiply(vec3 b, vec3 s) {
    return b * s;
}

vec3 mvScreen(vec3 b, vec3 s) {
    return b + s - b * s;
}

vec3 mvHardLight(vec3 b, vec3 s) {
    vec3 low = mvMultiply(b, 2.0 * s);
    vec3 high = mvScreen(b, 2.0 * s - 1.0);
    return mix(low, high, step(0.5 + 1e-7, s));
}

vec3 mvSoftLight(vec3 b, vec3 s) {
    vec3 d = mix(((16.0 * b - 12.0) * b + 4.0) * b, sqrt(b), step(0.25 + 1e-7, b));
    vec3 low = b - (1.0 - 2.0 * s) * b * (1.0 - b);
    vec3 high = b + (2.0 * s - 1.0) * (d - b);
    return mix(low, high, step(0.5 + 1e-7, s));
}

vec3 mvColorBurn(vec3 b, vec3 s) {
    vec3 burnt = 1.0 - min(vec3(1.0), (1.0 - b) / max(s, vec3(1e-7)));
    burnt = mix(burnt, vec3(0.0), vec3(lessThanEqual(s, vec3(0.0))));
    return mix(burnt, vec3(1.0), vec3(greaterThanEqual(b, vec3(1.0))));
}

// By selection rather than by branches that return early: a renderer that runs every branch for
// every pixel then does no bookkeeping of which pixels have returned.
vec3 mvBlend(float mode, vec3 b, vec3 s) {
    vec3 blended = s;
    blended = mode == 1.0 ? min(b, s) : blended;
    blended = mode == 2.0 ? mvMultiply(b, s) : blended;
    blended = mode == 3.0 ? mvHardLight(b, s) : blended;
    blended = mode == 4.0 ? mvSoftLight(b, s) : blended;
    blended = mode == 5.0 ? max(b, s) : blended;
    blended = mode == 6.0 ? mvScreen(b, s) : blended;
    blended = mode == 7.0 ? mvColorBurn(b, s) : blended;
    blended = mode == 8.0 ? mvHardLight(s, b) : blended;
    blended = mode == 9.0 ? min(b + s, vec3(1.0)) : blended;
    blended = mode == 10.0 ? max(b + s - 1.0, vec3(0.0)) : blended;
    return blended;
}

// The source blended with the mode and composited over the backdrop (source-over), both
// premultiplied. With straight colours Cb = backdrop.rgb / ab and Cs = source.rgb / as:
//   Cs' = (1 - ab) Cs + ab B(Cb, Cs),  ao = as + ab (1 - as),  ao Co = as Cs' + (1 - as) ab Cb.
vec4 mvBlendOver(float mode, vec4 backdrop, vec4 source) {
    vec3 cb = backdrop.a > 0.0 ? backdrop.rgb / backdrop.a : vec3(0.0);
    vec3 cs = source.a > 0.0 ? source.rgb / source.a : vec3(0.0);
    vec3 blended = (1.0 - backdrop.a) * cs + backdrop.a * mvBlend(mode, cb, cs);
    float alpha = source.a + backdrop.a * (1.0 - source.a);
    return vec4(source.a * blended + (1.0 - source.a) * backdrop.rgb, alpha);
}
