precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D noiseTexture;
// How far the vignette reaches in from the corners, 0 to 1.
uniform highp float spread;
// The exponent of the superellipse: 2 is round, 16 almost rectangular.
uniform highp float corner;
// Half the width of the soft edge beyond its narrowest, 0 to 0.45.
uniform highp float transition;
// In percent of the full weight per unit of mixed noise.
uniform highp float noiseAmplitude;
// Weights of the noise's red, green and blue (they sum to 1, or to 0 for a difference of channels).
uniform highp vec3 noiseChannelMixer;
// The part of the longer axis (in normalised half-extents) that the shape is stretched over.
uniform highp vec2 distanceShift;

varying highp vec2 vTexcoord;

// The level of the neutral noise texture: noise at this level adds nothing.
const float neutralNoise = 128.0 / 255.0;
// Half the narrowest edge in half-shorter-sides. A lens darkens gradually, over a good part of
// the way from the middle to the edges, so even the hardest transition falls off over 0.6 of it
// rather than over a pixel.
const float narrowestHalfEdge = 0.3;

void main() {
    // Measured in half the shorter side along both axes, with the longer axis's excess taken out,
    // so the shape keeps the same margin to every edge: 1 at the middle of each edge.
    vec2 p = abs(vTexcoord * 2.0 - 1.0);
    vec2 q = max(p - distanceShift, 0.0) / (1.0 - distanceShift);
    float distance = pow(pow(q.x, corner) + pow(q.y, corner), 1.0 / corner);
    float cornerDistance = pow(2.0, 1.0 / corner);

    float middle = mix(cornerDistance, 0.5, spread);
    float halfEdge = transition + narrowestHalfEdge;
    float weight = smoothstep(middle - halfEdge, middle + halfEdge, distance);

    float noise = dot(texture2D(noiseTexture, vTexcoord).rgb - neutralNoise, noiseChannelMixer);
    weight += noise * noiseAmplitude / 100.0;
    gl_FragColor = vec4(vec3(clamp(weight, 0.0, 1.0)), texture2D(sourceTexture, vec2(0.5)).a);
}
