precision highp float;

uniform highp sampler2D sourceTexture;
uniform int mode;
uniform float opacity;
uniform float flow;
uniform vec4 intensity;

varying highp vec2 vTexcoord;

void main() {
    float coverage = texture2D(sourceTexture, vTexcoord).r * flow * opacity;
    if (mode == 1) {
        // Direct erasing: how much of the target to take away.
        gl_FragColor = vec4(coverage);
    } else if (mode == 2) {
        // Indirect erasing: how much of the target to keep, for a multiplying blend.
        gl_FragColor = vec4(1.0 - coverage);
    } else if (mode == 3) {
        // Blending: the paint value with the coverage as straight alpha.
        gl_FragColor = vec4(intensity.rgb, intensity.a * coverage);
    } else {
        // Painting: the paint value scaled by the coverage (premultiplied).
        gl_FragColor = intensity * coverage;
    }
}
