precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D inputImage;
uniform int mode;
uniform float sigma;
uniform float opacity;
uniform float flow;
uniform vec4 intensity;
uniform highp vec2 samplePoint0;
uniform highp vec2 samplePoint1;
uniform highp vec2 samplePoint2;
uniform highp vec2 samplePoint3;
uniform highp vec2 samplePoint4;

varying highp vec2 vTexcoord;
varying highp vec2 vImageCoord;

float similarity(vec4 here, vec2 point, float tolerance) {
    vec4 difference = here - texture2D(inputImage, point);
    return exp(-dot(difference, difference) / tolerance);
}

void main() {
    // The mapped sigma is 50 times the brush's sigma squared: the tolerance is that square.
    float tolerance = max(sigma / 50.0, 1.0e-6);
    vec4 here = texture2D(inputImage, vImageCoord);
    float weight = (similarity(here, samplePoint0, tolerance) + similarity(here, samplePoint1, tolerance) +
                    similarity(here, samplePoint2, tolerance) + similarity(here, samplePoint3, tolerance) +
                    similarity(here, samplePoint4, tolerance)) / 5.0;
    float coverage = texture2D(sourceTexture, vTexcoord).r * flow * opacity * weight;
    if (mode == 1) {
        gl_FragColor = vec4(coverage);
    } else if (mode == 2) {
        gl_FragColor = vec4(1.0 - coverage);
    } else if (mode == 3) {
        gl_FragColor = vec4(intensity.rgb, intensity.a * coverage);
    } else {
        gl_FragColor = intensity * coverage;
    }
}
