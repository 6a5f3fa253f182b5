precision highp float;

uniform highp sampler2D sourceTexture;
uniform bool premultiplied;
uniform bool singleChannelTarget;
uniform float opacity;
uniform float flow;
uniform vec4 intensity;

varying highp vec2 vTexcoord;

void main() {
    vec4 tip = texture2D(sourceTexture, vTexcoord);
    // Straight tips are premultiplied here, so that what leaves the shader is premultiplied.
    if (!premultiplied) {
        tip.rgb *= tip.a;
    }
    float amount = flow * opacity;
    if (singleChannelTarget) {
        // A one-channel target (a mask) takes the tip's coverage.
        gl_FragColor = vec4(tip.a * intensity.a * amount);
    } else {
        gl_FragColor = tip * intensity * amount;
    }
}
