precision highp float;

uniform highp sampler2D sourceTexture;
// The input rect's frame in normalised texture coordinates: its first corner, its extent along
// its own axes, the change from texture axes to its axes and back, and the repetitions of the
// tile along each axis of the output rect.
uniform highp vec2 origin;
uniform highp vec2 size;
uniform highp mat2 toRotatedRect;
uniform highp mat2 fromRotatedRect;
uniform highp vec2 scaling;
// 0 stretches the input rect over the output rect; 1 repeats it as a tile.
uniform highp float fillMode;

varying highp vec2 vTexcoord;

void main() {
    if (fillMode == 1.0) {
        // Where the stretched copy would sample, along the rect's axes; repeated `scaling` times.
        vec2 local = toRotatedRect * (vTexcoord - origin);
        vec2 tiled = mod(local * scaling, size);
        gl_FragColor = texture2D(sourceTexture, origin + fromRotatedRect * tiled);
    } else {
        gl_FragColor = texture2D(sourceTexture, vTexcoord);
    }
}
