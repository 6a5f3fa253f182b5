precision highp float;

uniform highp sampler2D sourceTexture;

varying highp vec2 vTexcoord;

void main() {
    gl_FragColor = texture2D(sourceTexture, vTexcoord);
}
