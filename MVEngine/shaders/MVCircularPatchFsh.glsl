precision highp float;

uniform highp sampler2D sourceTexture;
uniform bool isCircularPatchModeHeal;
uniform highp float alpha;
uniform highp float smoothingAlpha;

varying highp vec2 vSourceTexcoord;
varying highp vec2 vTexcoord;
// Red, green and blue: the membrane's colour correction (heal: the colour spread in from the rim);
// alpha: how much of the patch covers the target, falling towards the rim.
varying highp vec4 vColor;

// The image mirrored at its edges, repeating every two widths and heights: the rule by which the
// membrane's rim colours are read, so a source disc reaching out of the image is drawn from the
// same pixels its correction was computed for.
highp vec2 mirroredIntoImage(highp vec2 coordinate) {
    return 1.0 - abs(mod(coordinate, 2.0) - 1.0);
}

void main() {
    vec4 target = texture2D(sourceTexture, vTexcoord);
    vec4 source = texture2D(sourceTexture, mirroredIntoImage(vSourceTexcoord));
    vec3 patched = isCircularPatchModeHeal ? mix(source.rgb, vColor.rgb, smoothingAlpha)
                                           : source.rgb + smoothingAlpha * vColor.rgb;
    float coverage = clamp(vColor.a * alpha, 0.0, 1.0);
    gl_FragColor = vec4(mix(target.rgb, patched, coverage), mix(target.a, source.a, coverage));
}
