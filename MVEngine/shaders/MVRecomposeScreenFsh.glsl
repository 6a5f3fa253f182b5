precision highp float;

// The recomposed picture drawn straight from the input: what the canvas would show of the
// two-pass result, without making it. What each uniform holds is written in the holder,
// MVEngine/processors/retouch/MVRecomposeScreenFsh.h.

uniform highp sampler2D sourceTexture;
uniform highp sampler2D columnMap;
uniform highp sampler2D rowMap;
uniform highp vec2 size;

varying highp vec2 vTexcoord;

// The input texel at a texel centre, or nothing where a line lies outside the recomposed
// rectangle (stored as -1).
highp vec4 keptTexel(highp float column, highp float row) {
    highp vec4 texel = texture2D(sourceTexture, vec2(column, row) / size);
    return (column > 0.0 && row > 0.0) ? texel : vec4(0.0);
}

void main() {
    // The bilinear footprint of the pixel in the recomposed picture: its first line along each
    // axis and the weight of the second, with the edge lines repeated as a clamped texture does.
    highp vec2 position = vTexcoord * size - 0.5;
    highp vec2 first = max(floor(position), 0.0);
    highp vec2 weight = clamp(position - first, 0.0, 1.0);
    highp vec2 columns = texture2D(columnMap, vec2((first.x + 0.5) / size.x, 0.5)).rg;
    highp vec2 rows = texture2D(rowMap, vec2((first.y + 0.5) / size.y, 0.5)).rg;
    highp vec4 top = mix(keptTexel(columns.x, rows.x), keptTexel(columns.y, rows.x), weight.x);
    highp vec4 bottom = mix(keptTexel(columns.x, rows.y), keptTexel(columns.y, rows.y), weight.x);
    gl_FragColor = mix(top, bottom, weight.y);
}
