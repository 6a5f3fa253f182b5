precision highp float;

// A copy of the image the frame is drawn over.
uniform highp sampler2D sourceTexture;
uniform highp sampler2D noiseTexture;
// Distances from the centre (1 at the middle of each edge) between which the band fades in: it
// covers in full beyond the larger one and nothing inside the smaller.
uniform highp float edge0;
uniform highp float edge1;
// 0 square corners, up to 32 round ones.
uniform highp float corner;
uniform highp vec3 color;
// Grain strength in percent of the full colour range.
uniform highp float noiseAmplitude;
uniform highp vec3 noiseChannelMixer;
// How much of each axis's half is taken out so that the band keeps one margin to every edge.
uniform highp vec2 distanceShift;

varying highp vec2 vTexcoord;
varying highp vec2 vGrainTexcoord;

void main() {
    vec4 source = texture2D(sourceTexture, vTexcoord);
    vec2 p = abs(2.0 * vTexcoord - 1.0);
    vec2 q = max(p - distanceShift, 0.0) / (1.0 - distanceShift);
    // A superellipse from nearly a square (corner 0) to a circle (corner 32).
    float exponent = max(64.0 / (1.0 + corner), 2.0);
    float distance = pow(pow(q.x, exponent) + pow(q.y, exponent), 1.0 / exponent);

    float inner = min(edge0, edge1);
    float outer = max(edge0, edge1);
    // Without width and spread both edges lie at 1: there is no band, although the corners of a
    // large image reach beyond 1.
    float coverage = outer > inner ? smoothstep(inner, outer, distance) : (outer < 1.0 ? step(outer, distance) : 0.0);

    vec3 grain = texture2D(noiseTexture, vGrainTexcoord).rgb - 128.0 / 255.0;
    vec3 frame = clamp(color + dot(grain, noiseChannelMixer) * noiseAmplitude / 100.0, 0.0, 1.0);
    // An opaque frame over the premultiplied image.
    gl_FragColor = vec4(frame, 1.0) * coverage + source * (1.0 - coverage);
}
