#extension GL_EXT_shader_framebuffer_fetch : require
precision highp float;

uniform highp sampler2D sourceTexture;
// QVBrushBlendMode, the numbering of the blend-mode library; a float, as GLSL ES 1.00 has no
// unsigned integers.
uniform highp float blendMode;
uniform bool singleChannelTarget;
uniform bool useTintColor;
uniform highp float opacity;
uniform highp float flow;
uniform highp vec3 tintColor;
uniform highp vec4 intensity;

varying highp vec2 vTexcoord;

void main() {
    // Tips hold premultiplied colour, as every texture does.
    vec4 tip = texture2D(sourceTexture, vTexcoord);
    if (useTintColor) {
        // The tint takes the place of the tip's colour; the tip keeps its shape.
        tip.rgb = tintColor * tip.a;
    }
    float amount = flow * opacity;
    // The target's colour as it is now, earlier dabs of the stroke included: the dab is blended
    // here and written as it is.
    vec4 target = gl_LastFragData[0];
    if (singleChannelTarget) {
        // A mask is an opaque grey backdrop, and the dab white paint of the tip's coverage.
        float coverage = tip.a * intensity.a * amount;
        gl_FragColor = vec4(mvBlendOver(blendMode, vec4(vec3(target.r), 1.0), vec4(coverage)).r);
    } else {
        gl_FragColor = mvBlendOver(blendMode, target, tip * intensity * amount);
    }
}
