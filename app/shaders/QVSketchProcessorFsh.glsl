precision highp float;

// The photo as a pencil sketch on paper. What each uniform does, and the whole computation, is
// written in the holder, app/features/artistic/QVSketchProcessorFsh.h; the tests' CPU reference
// follows that text. The masking factory mixes the result with "_input" by the mask.

uniform highp sampler2D sourceTexture;
uniform highp sampler2D canvasTexture;
uniform highp sampler2D paperTexture;
uniform highp sampler2D sketchTexture;
uniform highp sampler2D smoothTexture;
uniform highp float paperOpacity;
uniform highp float colorOverlay;
uniform highp float transition;
uniform highp float rotationThreshold;
uniform highp float details;
uniform highp float lightness;
uniform highp float contrast;
uniform highp float edgeDetails;
uniform highp float edgeContrast;
uniform highp float edgeIntensity;

varying highp vec2 vTexcoord;
varying highp vec2 vSketchTexcoord;
varying highp vec2 vPaperTexcoord;

const highp vec3 kLuminanceWeights = vec3(0.299, 0.587, 0.114);
const highp float kEdgeGainExponent = 5.0;
const highp float kMinimalTransition = 1.0 / 255.0;

highp vec3 sketchStraight(highp vec4 c) {
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}

// White where the stroke value lies above the darkness 1 - tone, ink below it, with a soft band of
// width 2 * transition between the two.
highp float sketchShade(highp float tone, highp float stroke) {
    return clamp((stroke - (1.0 - tone)) / (2.0 * transition + kMinimalTransition) + tone, 0.0, 1.0);
}

void main() {
    highp vec4 color = texture2D(sourceTexture, vTexcoord);
    highp vec3 photo = sketchStraight(color);
    highp vec3 smoothed = texture2D(smoothTexture, vTexcoord).rgb;

    highp float tone = mix(smoothed.b, smoothed.r, details);
    tone = clamp((tone - 0.5) * contrast + 0.5 + 0.5 * lightness, 0.0, 1.0);
    highp float painted = clamp((texture2D(canvasTexture, vTexcoord).r - 0.5) * 2.0, -1.0, 1.0);
    tone = painted < 0.0 ? tone * (1.0 + painted) : tone + (1.0 - tone) * painted;

    highp float along = texture2D(sketchTexture, vSketchTexcoord).r;
    highp float across = texture2D(sketchTexture, vec2(-vSketchTexcoord.y, vSketchTexcoord.x)).r;
    highp float hatch = sketchShade(tone, along) * sketchShade(min(tone + 1.0 - rotationThreshold, 1.0), across);

    highp float edge = clamp(abs(smoothed.r - smoothed.g) * exp2(edgeDetails + kEdgeGainExponent), 0.0, 1.0);
    edge = pow(edge, edgeContrast) * edgeIntensity;
    highp float grey = hatch * (1.0 - edge);

    highp vec3 colored = clamp(photo - vec3(dot(photo, kLuminanceWeights)) + grey, 0.0, 1.0);
    highp vec3 drawing = mix(vec3(grey), colored, colorOverlay);
    highp vec3 paper = mix(vec3(1.0), sketchStraight(texture2D(paperTexture, vPaperTexcoord)), paperOpacity);
    gl_FragColor = vec4(drawing * paper * color.a, color.a);
}
