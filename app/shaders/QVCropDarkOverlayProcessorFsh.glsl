precision highp float;

uniform highp sampler2D sourceTexture;
// Minimum x, minimum y, maximum x, maximum y, normalised to the input.
uniform highp vec4 cropRectangle;
// Straight colour; its alpha is the cover's opacity.
uniform highp vec4 outsideColor;
// The picture is already in the target: give only the cover, which the pass blends over it.
uniform bool inputOnFramebuffer;

varying highp vec2 vTexcoord;

void main() {
    bool inside = all(greaterThanEqual(vTexcoord, cropRectangle.xy)) && all(lessThanEqual(vTexcoord, cropRectangle.zw));
    highp vec4 cover = inside ? vec4(0.0) : vec4(outsideColor.rgb * outsideColor.a, outsideColor.a);
    if (inputOnFramebuffer) {
        gl_FragColor = cover;
    } else {
        highp vec4 picture = texture2D(sourceTexture, vTexcoord);
        gl_FragColor = cover + picture * (1.0 - cover.a);
    }
}
