precision highp float;

// The handle image, premultiplied.
uniform highp sampler2D sourceTexture;
// The handle's colour; the image's grey scales it, so white takes the tint and black stays black.
uniform highp vec3 tint;
// The whole handle's opacity.
uniform highp float opacity;

varying highp vec2 vTexcoord;

void main() {
    highp vec4 handle = texture2D(sourceTexture, vTexcoord);
    gl_FragColor = vec4(handle.rgb * tint, handle.a) * opacity;
}
