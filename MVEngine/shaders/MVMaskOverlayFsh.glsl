precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D maskTexture;
// Its alpha is the overlay's opacity where the mask is full.
uniform highp vec4 maskColor;

varying highp vec2 vTexcoord;

// The image is premultiplied and keeps its alpha: its colour moves towards the mask colour at the
// image's own coverage.
void main() {
    vec4 image = texture2D(sourceTexture, vTexcoord);
    float weight = texture2D(maskTexture, vTexcoord).r * maskColor.a;
    gl_FragColor = vec4(mix(image.rgb, maskColor.rgb * image.a, weight), image.a);
}
