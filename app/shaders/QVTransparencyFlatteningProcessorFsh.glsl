precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp vec3 color;
uniform bool premultipliedInput;
// The picture is already in the target: give the opaque colour alone, blended under it.
uniform bool colorUnderFramebuffer;

varying highp vec2 vTexcoord;

void main() {
    if (colorUnderFramebuffer) {
        gl_FragColor = vec4(color, 1.0);
        return;
    }
    highp vec4 source = texture2D(sourceTexture, vTexcoord);
    highp float alpha = clamp(source.a, 0.0, 1.0);
    highp vec3 premultiplied = premultipliedInput ? source.rgb : source.rgb * alpha;
    // Premultiplied "over" an opaque colour: the result is opaque.
    gl_FragColor = vec4(premultiplied + color * (1.0 - alpha), 1.0);
}
