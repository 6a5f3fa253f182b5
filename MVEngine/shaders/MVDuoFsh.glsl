precision highp float;

uniform highp sampler2D sourceTexture;
// The dual mask at half the output's resolution: 1 where the effect applies in full.
uniform highp sampler2D dualMaskTexture;
// The colours of the darks and of the lights, straight (not premultiplied), with their own alpha.
uniform highp vec4 blueColor;
uniform highp vec4 redColor;
// MVBlendMode; a float, so that no stored mode wraps onto another.
uniform highp float blendMode;
uniform highp float opacity;

varying highp vec2 vTexcoord;

void main() {
    // Kept unchanged to the end: the masking factory mixes it back in by the user's mask.
    vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec3 straight = color.a > 0.0 ? clamp(color.rgb / color.a, 0.0, 1.0) : vec3(0.0);
    highp float luminance = dot(straight, vec3(0.299, 0.587, 0.114));
    highp vec4 tint = mix(blueColor, redColor, luminance);
    // MV_DUAL_MASK_IN_SHADER: the mask's weight computed from its geometry, as the rendered mask
    // holds it, instead of read.
#ifdef MV_DUAL_MASK_IN_SHADER
    highp float weight = tint.a * opacity * mvDualMaskWeightAt(vTexcoord);
#else
    highp float weight = tint.a * opacity * texture2D(dualMaskTexture, vTexcoord).r;
#endif
#ifdef MV_BLEND_MODE
    // The mode the processor compiled in: the other modes' formulas fold away.
    highp vec3 blended = mvBlend(MV_BLEND_MODE, straight, tint.rgb);
#else
    highp vec3 blended = mvBlend(blendMode, straight, tint.rgb);
#endif
    highp vec3 result = mix(straight, clamp(blended, 0.0, 1.0), clamp(weight, 0.0, 1.0));
    gl_FragColor = vec4(result * color.a, color.a);
}
