precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D historyTexture;
uniform highp float opacity;
uniform highp float flow;
uniform highp vec4 intensity;

varying highp vec2 vTexcoord;
// The fragment's place in the framebuffer's unit square (the edge-avoiding vertex stage).
varying highp vec2 vImageCoord;

void main() {
    float coverage = texture2D(sourceTexture, vTexcoord).r * flow * opacity;
    // The history texture holds premultiplied colour, as every texture does.
    gl_FragColor = texture2D(historyTexture, vImageCoord) * intensity * coverage;
}
