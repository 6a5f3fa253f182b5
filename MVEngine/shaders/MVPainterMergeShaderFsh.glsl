precision highp float;

// The stroke texture holds premultiplied paint over transparent black; the painter draws it with
// source-over blending, so this stage only hands the texel on.
uniform highp sampler2D sourceTexture;

varying highp vec2 vTexcoord;

void main() {
    gl_FragColor = texture2D(sourceTexture, vTexcoord);
}
