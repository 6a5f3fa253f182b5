precision highp float;

uniform highp sampler2D sourceTexture;
// 0: the luminance's edges in every colour channel (one-channel targets keep the first); 1: each
// colour channel's own edges, the luminance's in alpha.
uniform highp float edgesMode;

varying highp vec2 vCenter;
varying highp vec4 vAbove;
varying highp vec4 vAboveRightBelowLeft;
varying highp vec4 vBelow;
varying highp vec4 vLeftRight;

const vec3 kLuminance = vec3(0.299, 0.587, 0.114);

void main() {
    vec3 topLeft = texture2D(sourceTexture, vAbove.xy).rgb;
    vec3 top = texture2D(sourceTexture, vAbove.zw).rgb;
    vec3 topRight = texture2D(sourceTexture, vAboveRightBelowLeft.xy).rgb;
    vec3 bottomLeft = texture2D(sourceTexture, vAboveRightBelowLeft.zw).rgb;
    vec3 bottom = texture2D(sourceTexture, vBelow.xy).rgb;
    vec3 bottomRight = texture2D(sourceTexture, vBelow.zw).rgb;
    vec3 left = texture2D(sourceTexture, vLeftRight.xy).rgb;
    vec3 right = texture2D(sourceTexture, vLeftRight.zw).rgb;
    // Sobel's 3 × 3 derivatives; a step of height 1 gives a gradient of 4, so the strength is the
    // gradient's length over 4, clipped to 1.
    vec3 gx = (topRight + 2.0 * right + bottomRight) - (topLeft + 2.0 * left + bottomLeft);
    vec3 gy = (bottomLeft + 2.0 * bottom + bottomRight) - (topLeft + 2.0 * top + topRight);
    vec3 channels = min(sqrt(gx * gx + gy * gy) * 0.25, 1.0);
    float luminance = min(length(vec2(dot(gx, kLuminance), dot(gy, kLuminance))) * 0.25, 1.0);
    if (edgesMode == 0.0) {
        gl_FragColor = vec4(vec3(luminance), 1.0);
    } else {
        gl_FragColor = vec4(channels, luminance);
    }
}
