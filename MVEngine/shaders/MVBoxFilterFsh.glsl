precision highp float;

uniform highp sampler2D sourceTexture;

varying highp vec2 vCenter;
varying highp vec4 vTaps[2];

// Five taps of equal weight.
void main() {
    vec4 sum = texture2D(sourceTexture, vCenter);
    for (int i = 0; i < 2; ++i) {
        sum += texture2D(sourceTexture, vTaps[i].xy);
        sum += texture2D(sourceTexture, vTaps[i].zw);
    }
    gl_FragColor = sum / 5.0;
}
