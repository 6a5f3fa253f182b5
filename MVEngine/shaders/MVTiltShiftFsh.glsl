precision highp float;

uniform highp sampler2D sourceTexture;
// The input smoothed through pyramid levels 2, 3, 4 and 5, each grown back to half the input's size.
uniform highp sampler2D fineTexture;
uniform highp sampler2D mediumTexture;
uniform highp sampler2D coarseTexture;
uniform highp sampler2D veryCoarseTexture;
// The region in focus: 1 stays sharp.
uniform highp sampler2D dualMaskTexture;
// Where blur may apply: 0 keeps the input.
uniform highp sampler2D userMaskTexture;
uniform highp float intensity;

varying highp vec2 vTexcoord;

#ifdef MV_SMOOTH_ATLAS
// The four smooth copies side by side: fine and medium on the first row of tiles, coarse and very
// coarse on the second, each tile of "smoothTileSize" texels. A pixel reads only the two copies
// its blur lies between.
uniform highp sampler2D smoothAtlas;
uniform highp vec2 smoothTileSize;

// The pixel's place in the first tile, in atlas coordinates: held half a texel inside the tile, as
// clamping to the edge holds a coordinate inside a texture, so filtering never reaches a
// neighbouring tile. Every tile has it at the same place, so the two copies a pixel reads share it.
highp vec2 smoothTilePlace() {
    return clamp(vTexcoord * smoothTileSize, vec2(0.5), smoothTileSize - 0.5) / (2.0 * smoothTileSize);
}

// Copy `index` (0 fine to 3 very coarse) at `place`, as its own texture samples it: its tile is
// half the atlas across and down per step.
highp vec4 smoothCopy(highp vec2 place, highp float index) {
    highp vec2 tile = vec2(mod(index, 2.0), floor(index * 0.5));
    return texture2D(smoothAtlas, place + tile * 0.5);
}
#endif

#if defined(MV_DRAG_LAYERS) || defined(MV_DRAG_LAYERS_FILL)
// What a drag of the mask keeps: the sharp input and the fine and medium copies as this draw
// samples them, each colour rounded to bytes and the three packed per channel into one whole
// number of a full-float texture of the framebuffer's size (sharp * 65536 + fine * 256 + medium,
// below 2^24, so a float holds it exactly), drawn the same way up and read at the pixel's own
// texel (dragLayersTransform: scale and offset of gl_FragCoord). A blur up to the medium copy
// (an intensity of at most one half) needs nothing else of the photo: the frame is drawn with the
// kept layers as its source texture.
uniform highp vec4 dragLayersTransform;

highp vec4 byteColor(highp vec4 color) {
    return floor(clamp(color, 0.0, 1.0) * 255.0 + 0.5);
}
#endif

void main() {
#ifdef MV_DRAG_LAYERS_FILL
    highp vec2 fillPlace = smoothTilePlace();
    gl_FragColor = byteColor(texture2D(sourceTexture, vTexcoord)) * 65536.0 +
                   byteColor(smoothCopy(fillPlace, 0.0)) * 256.0 + byteColor(smoothCopy(fillPlace, 1.0));
    return;
#endif
    // MV_NO_USER_MASK: the processor's own open mask, which lets blur apply everywhere.
#ifdef MV_NO_USER_MASK
    highp float blur = intensity * (1.0 - texture2D(dualMaskTexture, vTexcoord).r);
#else
    highp float blur = intensity * (1.0 - texture2D(dualMaskTexture, vTexcoord).r) *
                       texture2D(userMaskTexture, vTexcoord).r;
#endif
    // 0 sharp, 1 fine, 2 medium, 3 coarse, 4 very coarse, and linear between neighbours.
    highp float level = clamp(blur, 0.0, 1.0) * 4.0;
#ifdef MV_DRAG_LAYERS
    // The frame draws from the kept layers: they are its source texture. Divisions by powers of
    // two of whole numbers below 2^24: the unpacking is exact.
    highp vec4 kept = texture2D(sourceTexture, gl_FragCoord.xy * dragLayersTransform.xy + dragLayersTransform.zw);
    highp vec4 sharpByte = floor(kept * (1.0 / 65536.0));
    highp vec4 rest = kept - sharpByte * 65536.0;
    highp vec4 fineByte = floor(rest * (1.0 / 256.0));
    highp vec4 mediumByte = rest - fineByte * 256.0;
    // Between the sharp input and the fine copy below level 1, the fine and medium copies above.
    highp float upperHalf = step(1.0, level);
    highp vec4 lowerByte = mix(sharpByte, fineByte, upperHalf);
    highp vec4 upperByte = mix(fineByte, mediumByte, upperHalf);
    gl_FragColor = mix(lowerByte, upperByte, min(level, 2.0) - upperHalf) * (1.0 / 255.0);
    return;
#endif
    highp vec4 sharp = texture2D(sourceTexture, vTexcoord);
#ifdef MV_SMOOTH_ATLAS
    // Between the copies below and above the level: the sharp input below level 1.
    highp float below = min(floor(level), 3.0);
    highp vec2 place = smoothTilePlace();
    highp vec4 lower = below < 0.5 ? sharp : smoothCopy(place, max(below - 1.0, 0.0));
    gl_FragColor = mix(lower, smoothCopy(place, below), level - below);
#else
    highp vec4 fine = texture2D(fineTexture, vTexcoord);
    highp vec4 medium = texture2D(mediumTexture, vTexcoord);
    highp vec4 coarse = texture2D(coarseTexture, vTexcoord);
    highp vec4 veryCoarse = texture2D(veryCoarseTexture, vTexcoord);
    highp vec4 result = mix(sharp, fine, clamp(level, 0.0, 1.0));
    result = mix(result, medium, clamp(level - 1.0, 0.0, 1.0));
    result = mix(result, coarse, clamp(level - 2.0, 0.0, 1.0));
    result = mix(result, veryCoarse, clamp(level - 3.0, 0.0, 1.0));
    // Premultiplied colours mix as they are.
    gl_FragColor = result;
#endif
}
