precision highp float;

uniform highp sampler2D sourceTexture;
// Scales normalised coordinates so that one unit is the shorter side along both axes.
uniform highp vec2 aspectRatioCorrection;
// 0 radial, 1 linear, 2 mirror, 3 constant; a float, so that no stored type wraps onto another.
uniform highp float maskType;
// In normalised output coordinates.
uniform highp vec2 center;
// The disc's diameter (radial) or the band's width (mirror) in shorter sides, less one half.
uniform highp float shift;
// The softness of the edge, -0.49 (hard) to 1.5 (soft).
uniform highp float spread;
// Perpendicular to the edge of the linear and mirror shapes.
uniform highp vec2 normal;
uniform bool invert;

varying highp vec2 vTexcoord;

void main() {
    vec2 offset = (vTexcoord - center) * aspectRatioCorrection;
    // Half the diameter or band width, and half the width of the edge, in shorter sides.
    float extent = max(shift + 0.5, 0.0) * 0.5;
    float softness = max(0.1 + 0.2 * spread, 0.001);
    // The processor compiles in the one shape its type draws (MV_RADIAL_MASK, MV_LINEAR_MASK,
    // MV_MIRROR_MASK, MV_CONSTANT_MASK); the shapes are the library's.
    float weight = mvDualMaskShape(maskType, offset, normal, extent, softness);
    if (invert) weight = 1.0 - weight;
    gl_FragColor = vec4(vec3(weight), texture2D(sourceTexture, vec2(0.5)).a);
}
