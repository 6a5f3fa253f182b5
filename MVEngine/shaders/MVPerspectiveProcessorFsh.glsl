precision highp float;

uniform highp sampler2D sourceTexture;
// From centred output coordinates (-1 to 1 across the drawn area) to centred input coordinates,
// projective.
uniform highp mat3 perspective;
// The input's size divided by its longer side.
uniform highp vec2 aspectFactor;
// The radial factor at the image corner, which the distortion is divided by.
uniform highp vec2 distortionScaleCompensation;
uniform highp float distortion;

varying highp vec2 vTexcoord;

void main() {
    vec3 projected = perspective * vec3(vTexcoord * 2.0 - 1.0, 1.0);
    // Points behind the eye have no image.
    if (projected.z <= 0.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    // Distortion acts in the input's own proportions, so that it is round on a long image.
    vec2 centred = projected.xy / projected.z * aspectFactor * 0.5;
    float radial = 1.0 + distortion * dot(centred, centred);
    vec2 point = centred * radial / (distortionScaleCompensation * aspectFactor) + 0.5;
    // Outside the image the output is transparent (premultiplied: every channel 0).
    if (any(lessThan(point, vec2(0.0))) || any(greaterThan(point, vec2(1.0)))) {
        gl_FragColor = vec4(0.0);
        return;
    }
    gl_FragColor = texture2D(sourceTexture, point);
}
