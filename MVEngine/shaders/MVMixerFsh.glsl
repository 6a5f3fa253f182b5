precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D frontTexture;
uniform highp sampler2D maskTexture;
// MVBlendMode; a float, so that no stored mode wraps onto another.
uniform highp float blendMode;
uniform highp float opacity;
// With MV_UNIFORM_MASK the mask is of one colour, whose red channel this is; it is not sampled.
uniform highp float maskValue;

varying highp vec2 vTexcoord;
varying highp vec3 vFront;
varying highp vec3 vMask;

// 1 inside the unit square (and in front of the projection), 0 outside.
float insideUnitSquare(vec3 position, out vec2 point) {
    point = position.z > 0.0 ? position.xy / position.z : vec2(-1.0);
    vec2 inside = step(vec2(0.0), point) * step(point, vec2(1.0));
    return inside.x * inside.y;
}

void main() {
    vec4 back = texture2D(sourceTexture, vTexcoord);
    vec2 frontPoint, maskPoint;
    float frontInside = insideUnitSquare(vFront, frontPoint);
    float maskInside = insideUnitSquare(vMask, maskPoint);
    vec4 front = texture2D(frontTexture, frontPoint);
#ifdef MV_UNIFORM_MASK
    float weight = maskValue * maskInside * frontInside * opacity;
#else
    float weight = texture2D(maskTexture, maskPoint).r * maskInside * frontInside * opacity;
#endif
    // Premultiplied: weighing the front scales all four of its channels.
#ifdef MV_NORMAL_BLEND
    // Source-over of premultiplied colours, what every other mode's formula gives for the normal one
    // without the division by alpha and the other modes' work.
    vec4 source = front * weight;
    gl_FragColor = source + (1.0 - source.a) * back;
#else
    gl_FragColor = mvBlendOver(blendMode, back, front * weight);
#endif
}
