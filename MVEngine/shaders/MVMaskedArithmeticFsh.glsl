precision highp float;

uniform highp sampler2D firstTexture;
uniform highp sampler2D secondTexture;
// The mask: 0 keeps the first operand, 1 takes the second.
uniform highp sampler2D sourceTexture;

varying highp vec2 vTexcoord;

void main() {
    float weight = texture2D(sourceTexture, vTexcoord).r;
    gl_FragColor = mix(texture2D(firstTexture, vTexcoord), texture2D(secondTexture, vTexcoord), weight);
}
