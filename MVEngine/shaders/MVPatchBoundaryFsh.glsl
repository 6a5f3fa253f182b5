precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp float threshold;

varying highp vec2 vTexcoord;
varying highp vec2 vLeft;
varying highp vec2 vRight;
varying highp vec2 vUp;
varying highp vec2 vDown;

// Beyond the texture's edges counts as outside the region, on every side alike, so that a region
// reaching an edge is closed there.
float inside(vec2 point) {
    if (any(lessThan(point, vec2(0.0))) || any(greaterThan(point, vec2(1.0)))) return 0.0;
    return texture2D(sourceTexture, point).r > threshold ? 1.0 : 0.0;
}

void main() {
    // The line lies on the region's own outermost texels (four-neighbourhood): one texel wide and
    // closed wherever the region is.
    float here = inside(vTexcoord);
    float neighbours = inside(vLeft) * inside(vRight) * inside(vUp) * inside(vDown);
    float boundary = here * (1.0 - neighbours);
    gl_FragColor = vec4(boundary, 0.0, 0.0, 1.0);
}
