precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D targetTexture;
// Signed colour correction, half float, alpha 0.
uniform highp sampler2D membraneTexture;
uniform highp sampler2D maskTexture;
uniform highp float sourceOpacity;

varying highp vec2 vTexcoord;
varying highp vec2 vTargetTexcoord;
varying highp vec2 vPatchTexcoord;

void main() {
    vec4 source = texture2D(sourceTexture, vTexcoord);
    vec4 target = texture2D(targetTexture, vTargetTexcoord);
    vec3 membrane = texture2D(membraneTexture, vPatchTexcoord).rgb;
    float mask = texture2D(maskTexture, vPatchTexcoord).r;
    // Colours are premultiplied: the corrected colour stays within its own alpha.
    vec4 corrected = vec4(clamp(source.rgb + membrane, 0.0, source.a), source.a);
    gl_FragColor = mix(target, corrected, clamp(mask * sourceOpacity, 0.0, 1.0));
}
