precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp float opacity;

varying highp vec2 vTexcoord;

void main() {
    // The panel holds premultiplied colour: scaling all four channels fades it evenly.
    gl_FragColor = texture2D(sourceTexture, vTexcoord) * opacity;
}
