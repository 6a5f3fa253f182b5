precision highp float;

uniform highp sampler2D sourceTexture;
// The unfiltered input: every pass weighs colours by their distance to the input's colour here,
// so that repeated passes keep the input's edges instead of drifting across them.
uniform highp sampler2D originalTexture;
// The width of the range weight, on colour values from 0 to 1.
uniform highp float rangeSigma;

varying highp vec2 vCenter;
varying highp vec4 vTaps[4];

// Nine taps, weighed by a Gaussian of their distance (sigma two texels) and by a Gaussian of the
// RGB distance of their colour to the input's colour at the centre.
void main() {
    vec3 anchor = texture2D(originalTexture, vCenter).rgb;
    float falloff = -0.5 / max(rangeSigma * rangeSigma, 1e-12);
    vec4 centre = texture2D(sourceTexture, vCenter);
    vec3 d = centre.rgb - anchor;
    float weight = exp(dot(d, d) * falloff);
    vec4 sum = weight * centre;
    float total = weight;
    for (int i = 0; i < 4; ++i) {
        float k = float(i + 1);
        float spatial = exp(-k * k / 8.0);
        vec4 before = texture2D(sourceTexture, vTaps[i].xy);
        vec4 after = texture2D(sourceTexture, vTaps[i].zw);
        d = before.rgb - anchor;
        weight = spatial * exp(dot(d, d) * falloff);
        sum += weight * before;
        total += weight;
        d = after.rgb - anchor;
        weight = spatial * exp(dot(d, d) * falloff);
        sum += weight * after;
        total += weight;
    }
    // Only a range far narrower than any colour step leaves no weight at all.
    gl_FragColor = total > 0.0 ? sum / total : centre;
}
