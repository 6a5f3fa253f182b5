precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D middleTexture;
uniform highp sampler2D frontTexture;
uniform highp sampler2D maskTexture;
// Normalised back position to homogeneous normalised front position.
uniform highp mat3 frontMatrix;
// Normalised back position to normalised middle position: scale in xy, offset in zw.
uniform highp vec4 middleTransform;
// The blend-mode library's numbering (0 to 10; other values blend as normal).
uniform int blendMode;
uniform highp float opacity;
// The front is the output: its colour is the one already written at this fragment.
uniform bool useLastFragData;

varying highp vec2 vTexcoord;

void main() {
    vec4 back = texture2D(sourceTexture, vTexcoord);
    vec2 middlePoint = vTexcoord * middleTransform.xy + middleTransform.zw;
    vec2 inMiddle = step(vec2(0.0), middlePoint) * step(middlePoint, vec2(1.0));
    vec4 middle = texture2D(middleTexture, middlePoint) * (inMiddle.x * inMiddle.y);
    vec4 front;
    if (useLastFragData) {
#ifdef QV_VG_FRAMEBUFFER_FETCH
        front = gl_LastFragData[0];
#else
        // A working copy of the output, in the back's grid.
        front = texture2D(frontTexture, vTexcoord);
#endif
    } else {
        vec3 position = frontMatrix * vec3(vTexcoord, 1.0);
        vec2 point = position.z > 0.0 ? position.xy / position.z : vec2(-1.0);
        vec2 inside = step(vec2(0.0), point) * step(point, vec2(1.0));
        front = texture2D(frontTexture, point) * (inside.x * inside.y);
    }
    // The vector layers: the active object over the cached ones, premultiplied source-over.
    vec4 layer = front + middle * (1.0 - front.a);
    // The mask admits the layers where it is 1.
    float weight = texture2D(maskTexture, vTexcoord).r * opacity;
    gl_FragColor = mvBlendOver(float(blendMode), back, layer * weight);
}
