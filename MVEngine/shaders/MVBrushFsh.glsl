precision highp float;

uniform highp sampler2D sourceTexture;
uniform float opacity;
uniform float flow;
uniform vec4 intensity;

varying highp vec2 vTexcoord;

void main() {
    // The dab's coverage scaled by flow and opacity, applied to the paint value (premultiplied, so
    // the painter's blending adds paint where the dab covers).
    float coverage = texture2D(sourceTexture, vTexcoord).r * flow * opacity;
    gl_FragColor = intensity * coverage;
}
