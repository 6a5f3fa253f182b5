precision highp float;

// One layer of a decorative frame over the source. What each uniform does is written in the
// holder, app/features/common/frames/QVImageFrameFsh.h; the CPU reference of the tests follows
// the same text. A pass may be compiled with QV_FRAME_TYPE_<n> (only that type's mask read) and
// QV_NO_BASE (a layer without a base image or base mask: the frame colour alone); the program
// without defines computes every type and chooses by frameType.

uniform highp sampler2D sourceTexture;
uniform highp sampler2D baseTexture;
uniform highp sampler2D baseMaskTexture;
uniform highp sampler2D frameMaskTexture;
uniform highp float frameType;
uniform bool mapBaseToFullImageSize;
uniform highp float aspectRatio;
uniform highp float repetitionFactor;
uniform highp float frameWidthFactor;
uniform highp vec3 frameColor;
uniform highp float globalBaseMaskAlpha;
uniform highp float globalFrameMaskAlpha;
uniform bool isTileable;
uniform bool readColorFromOutput;
uniform highp mat2 rotation;
uniform highp vec2 scaling;
uniform highp vec2 translation;

varying highp vec2 vTexcoord;

// The frame mask's value here, by frame type. `p` is the position from the centre in shorter
// sides, `halfExtent` half the output's size in shorter sides.
highp float frameMaskValue(highp vec2 uv, highp vec2 p, highp vec2 halfExtent) {
    highp float widthFactor = max(frameWidthFactor, 1e-3);
    highp vec2 fromEdge = halfExtent - abs(p);
    // 0: an edge band. The mask's middle row, from its left edge to its centre, is the band's
    // profile from the output's edge inwards; every side gets the same thickness.
    highp float depth = min(fromEdge.x, fromEdge.y);
    highp float band = texture2D(frameMaskTexture, vec2(min(depth / widthFactor, 0.5), 0.5)).r;
    // 1: corner ornaments. Each quarter of the mask lies in its own corner, a square of half a
    // shorter side times the width factor; nothing elsewhere.
    highp vec2 inCorner = fromEdge / (0.5 * widthFactor);
    highp vec2 cornerCoordinate = 0.5 * inCorner;
    cornerCoordinate.x = p.x < 0.0 ? cornerCoordinate.x : 1.0 - cornerCoordinate.x;
    cornerCoordinate.y = p.y < 0.0 ? cornerCoordinate.y : 1.0 - cornerCoordinate.y;
    highp float corner = inCorner.x < 1.0 && inCorner.y < 1.0 ? texture2D(frameMaskTexture, cornerCoordinate).r : 0.0;
    // 2: a centred shape, the mask fitted to the shorter side times the width factor; its edge
    // values continue outside it.
    highp float shape = texture2D(frameMaskTexture, clamp(p / widthFactor + 0.5, 0.0, 1.0)).r;
    // 3: a mask of the output's proportions, laid one to one.
    highp float whole = texture2D(frameMaskTexture, uv).r;
#if defined(QV_FRAME_TYPE_0)
    return band;
#elif defined(QV_FRAME_TYPE_1)
    return corner;
#elif defined(QV_FRAME_TYPE_2)
    return shape;
#elif defined(QV_FRAME_TYPE_3)
    return whole;
#else
    return frameType < 0.5 ? band : frameType < 1.5 ? corner : frameType < 2.5 ? shape : whole;
#endif
}

// Where the base image and its mask are read.
highp vec2 baseCoordinate(highp vec2 uv) {
    highp vec2 tiled = rotation * ((uv - 0.5) * scaling) + 0.5 + translation;
    highp vec2 repeated = aspectRatio >= 1.0 ? vec2(fract(uv.x * repetitionFactor), uv.y)
                                             : vec2(uv.x, fract(uv.y * repetitionFactor));
    return isTileable ? tiled : mapBaseToFullImageSize ? uv : repeated;
}

void main() {
    highp vec2 uv = vTexcoord;
    highp vec2 extent = vec2(max(aspectRatio, 1.0), max(1.0 / aspectRatio, 1.0));
    highp vec2 p = (uv - 0.5) * extent;
    highp float coverage = clamp(frameMaskValue(uv, p, 0.5 * extent), 0.0, 1.0) * globalFrameMaskAlpha;

#if defined(QV_NO_BASE)
    highp vec4 layer = vec4(frameColor, 1.0);
#else
    highp vec2 t = baseCoordinate(uv);
    highp vec4 base = texture2D(baseTexture, t);
    highp float baseCoverage = texture2D(baseMaskTexture, t).r * globalBaseMaskAlpha;
    // The base image (premultiplied) under its mask, over the opaque frame colour.
    highp vec4 layer = vec4(frameColor, 1.0) * (1.0 - baseCoverage * base.a) + base * baseCoverage;
#endif

    highp vec4 under = texture2D(sourceTexture, uv);
    // Drawn in place, the colour under the layer is what earlier passes left in the output;
    // filtering may leave it a hair outside the premultiplied range, which is brought back.
    under.rgb = readColorFromOutput ? min(under.rgb, vec3(under.a)) : under.rgb;
    gl_FragColor = layer * coverage + under * (1.0 - coverage);
}
