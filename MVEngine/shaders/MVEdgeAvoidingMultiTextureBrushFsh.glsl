precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D gaussianTexture;
uniform highp sampler2D auxiliaryTexture;
uniform bool premultiplied;
uniform bool useAuxiliaryTexture;
uniform bool singleChannelTarget;
uniform float opacity;
uniform float flow;
uniform float sigma;
uniform vec4 intensity;

varying highp vec2 vTexcoord;
varying highp vec2 vImageCoord;

void main() {
    vec4 tip = texture2D(sourceTexture, vTexcoord);
    if (!premultiplied) {
        tip.rgb *= tip.a;
    }
    float weight = 1.0;
    if (useAuxiliaryTexture) {
        // The auxiliary image's red channel is an edge strength: strong edges hold the dab back,
        // more strictly the smaller sigma. The tip's centre, where its Gaussian is 1, always
        // paints; towards its rim the edges decide.
        float edge = texture2D(auxiliaryTexture, vImageCoord).r;
        float keep = exp(-(edge * edge) / (sigma * sigma));
        weight = mix(keep, 1.0, texture2D(gaussianTexture, vTexcoord).r);
    }
    float amount = flow * opacity * weight;
    if (singleChannelTarget) {
        gl_FragColor = vec4(tip.a * intensity.a * amount);
    } else {
        gl_FragColor = tip * intensity * amount;
    }
}
