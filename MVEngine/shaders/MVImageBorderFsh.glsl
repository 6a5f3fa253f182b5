precision highp float;

uniform highp sampler2D sourceTexture;
// Square tiles, their red channel the shape of the layer (0 open, up to 1 covered).
uniform highp sampler2D frontTexture;
uniform highp sampler2D backTexture;
// Thickness of each layer across the width (x) and across the height (y), in normalised
// coordinates; both are the same number of pixels. A thickness of 0 or less draws nothing.
uniform highp vec2 frontWidth;
uniform highp vec2 backWidth;
uniform highp float opacity;
uniform highp vec3 frameColor;
// The tile value where a layer starts to cover, and where it covers in full.
uniform highp float edge0;
uniform highp float edge1;
uniform bool frontFlipHorizontal;
uniform bool frontFlipVertical;
uniform bool backFlipHorizontal;
uniform bool backFlipVertical;
// 0 the tile as it is; 1 to 4 its top, bottom, left or right half mirrored onto the other;
// 5 to 8 its top-left, top-right, bottom-left or bottom-right quarter mirrored onto the others.
// Floats, so that no stored value wraps onto another; other values use the tile as it is.
uniform highp float frontSymmetrization;
uniform highp float backSymmetrization;
// Input width over height.
uniform highp float aspectRatio;

varying highp vec2 vTexcoord;

highp float mirrored(highp float t, bool keepLow) {
    return keepLow ? min(t, 1.0 - t) : max(t, 1.0 - t);
}

// Written with selections rather than branches, here and below: a renderer that runs every branch
// for every pixel then does each step once.
highp vec2 symmetrized(highp vec2 t, highp float mode) {
    bool halves = mode == 1.0 || mode == 2.0, sides = mode == 3.0 || mode == 4.0, quarters = mode >= 5.0 && mode <= 8.0;
    t.x = sides || quarters ? mirrored(t.x, mode == 3.0 || mode == 5.0 || mode == 7.0) : t.x;
    t.y = halves || quarters ? mirrored(t.y, mode == 1.0 || mode == 5.0 || mode == 6.0) : t.y;
    return t;
}

// How much a layer of the given thickness covers this pixel: its tile runs along the nearest edge,
// one tile per thickness, with its top row at the image's edge.
highp float layerCoverage(highp sampler2D tile, highp vec2 width, highp float mode, bool flipH, bool flipV) {
    // A thickness of 0 or less divides by a stand-in and covers nothing.
    highp vec2 divisor = max(width, vec2(1e-6));
    highp vec2 fromEdge = min(vTexcoord, 1.0 - vTexcoord);
    // Depth into the band in thicknesses, along the left/right and the top/bottom edges.
    highp vec2 depth = fromEdge / divisor;
    // Distance along the edge in thicknesses: the thickness is width.y of the height, and the
    // width is aspectRatio heights long.
    highp vec2 tileCoordinate = depth.x < depth.y ? vec2(fract(vTexcoord.y / divisor.y), depth.x)
                                                  : vec2(fract(vTexcoord.x * aspectRatio / divisor.y), depth.y);
    tileCoordinate.x = flipH ? 1.0 - tileCoordinate.x : tileCoordinate.x;
    tileCoordinate.y = flipV ? 1.0 - tileCoordinate.y : tileCoordinate.y;
    tileCoordinate = symmetrized(tileCoordinate, mode);
    highp float value = texture2D(tile, tileCoordinate).r;
    bool covering = width.x > 0.0 && width.y > 0.0 && min(depth.x, depth.y) < 1.0;
    return covering ? smoothstep(edge0, max(edge1, edge0 + 1e-4), value) : 0.0;
}

void main() {
    vec4 source = texture2D(sourceTexture, vTexcoord);
    // MV_NO_FRONT_LAYER and MV_NO_BACK_LAYER leave out a layer that covers none of the drawn
    // rectangle, and its tile read.
#ifdef MV_NO_FRONT_LAYER
    highp float front = 0.0;
#else
    highp float front = layerCoverage(frontTexture, frontWidth, frontSymmetrization, frontFlipHorizontal,
                                      frontFlipVertical);
#endif
#ifdef MV_NO_BACK_LAYER
    highp float back = 0.0;
#else
    highp float back = layerCoverage(backTexture, backWidth, backSymmetrization, backFlipHorizontal,
                                     backFlipVertical);
#endif
    // The back layer shows at half strength where the front does not cover.
    highp float coverage = clamp(front + 0.5 * back * (1.0 - front), 0.0, 1.0) * opacity;
    // An opaque frame colour over the premultiplied photo.
    gl_FragColor = vec4(frameColor, 1.0) * coverage + source * (1.0 - coverage);
}
