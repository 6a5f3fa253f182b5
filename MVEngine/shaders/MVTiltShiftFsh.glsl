precision highp float;

uniform highp sampler2D sourceTexture;
// The input smoothed through pyramid levels 2, 3, 4 and 5, each grown back to half the input's size.
uniform highp sampler2D fineTexture;
uniform highp sampler2D mediumTexture;
uniform highp sampler2D coarseTexture;
uniform highp sampler2D veryCoarseTexture;
// The region in focus: 1 stays sharp.
uniform highp sampler2D dualMaskTexture;
// Where blur may apply: 0 keeps the input.
uniform highp sampler2D userMaskTexture;
uniform highp float intensity;

varying highp vec2 vTexcoord;

void main() {
    // MV_NO_USER_MASK: the processor's own open mask, which lets blur apply everywhere.
#ifdef MV_NO_USER_MASK
    highp float blur = intensity * (1.0 - texture2D(dualMaskTexture, vTexcoord).r);
#else
    highp float blur = intensity * (1.0 - texture2D(dualMaskTexture, vTexcoord).r) *
                       texture2D(userMaskTexture, vTexcoord).r;
#endif
    // 0 sharp, 1 fine, 2 medium, 3 coarse, 4 very coarse, and linear between neighbours.
    highp float level = clamp(blur, 0.0, 1.0) * 4.0;
    highp vec4 sharp = texture2D(sourceTexture, vTexcoord);
    highp vec4 fine = texture2D(fineTexture, vTexcoord);
    highp vec4 medium = texture2D(mediumTexture, vTexcoord);
    highp vec4 coarse = texture2D(coarseTexture, vTexcoord);
    highp vec4 veryCoarse = texture2D(veryCoarseTexture, vTexcoord);
    highp vec4 result = mix(sharp, fine, clamp(level, 0.0, 1.0));
    result = mix(result, medium, clamp(level - 1.0, 0.0, 1.0));
    result = mix(result, coarse, clamp(level - 2.0, 0.0, 1.0));
    result = mix(result, veryCoarse, clamp(level - 3.0, 0.0, 1.0));
    // Premultiplied colours mix as they are.
    gl_FragColor = result;
}
