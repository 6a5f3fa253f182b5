precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D urbanTexture;
uniform highp sampler2D thresholdMaskTexture;
uniform highp sampler2D smoothTexture;
// QVUrbanBlendMode, the blend-mode library's numbering.
uniform int blendMode;
uniform highp float opacity;
uniform highp float realism;
uniform highp float threshold;
uniform highp float smoothness;
uniform highp vec3 belowThresholdColor;
uniform highp vec3 aboveThresholdColor;
uniform int blackDetails;
uniform highp float detailsNoise;

varying highp vec2 vTexcoord;
varying highp vec2 vUrbanTexcoord;

// What each uniform does is written in the holder, app/features/tone/QVUrbanFsh.h.
void main() {
    // Kept unchanged to the end: the masking factory mixes it back in by the user's mask.
    vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec3 straight = color.a > 0.0 ? clamp(color.rgb / color.a, 0.0, 1.0) : vec3(0.0);
    highp float luminance = dot(straight, vec3(0.299, 0.587, 0.114));
    highp vec2 blurred = texture2D(smoothTexture, vTexcoord).rg;

    highp float positive = max(smoothness, 0.0);
    highp float level = mix(luminance, mix(blurred.r, blurred.g, positive), positive);
    highp float detail = min(luminance - blurred.r, 0.0) * (1.0 + 4.0 * (1.0 - detailsNoise / 100.0));
    level = clamp(level + float(blackDetails) * detail, 0.0, 1.0);

    highp float shifted = clamp(threshold + texture2D(thresholdMaskTexture, vTexcoord).r - 0.5, 0.0, 1.0);
    highp float width = 0.002 + 0.15 * positive;
    highp float above = smoothstep(shifted - width, shifted + width, level);
    highp vec3 poster = mix(belowThresholdColor, aboveThresholdColor, above);
    poster = mix(poster, mix(belowThresholdColor, aboveThresholdColor, level), realism);

    highp vec4 urban = texture2D(urbanTexture, vUrbanTexcoord) * opacity;
    highp vec4 blended = mvBlendOver(float(blendMode), vec4(poster, 1.0), urban);
    gl_FragColor = vec4(clamp(blended.rgb, 0.0, 1.0) * color.a, color.a);
}
