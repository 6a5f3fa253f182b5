precision highp float;

uniform highp sampler2D sourceTexture;
uniform highp sampler2D secondTexture;
// MVArithmeticOperation; a float, so that no stored code wraps onto another.
uniform highp float operationType;

varying highp vec2 vTexcoord;

void main() {
    vec4 first = texture2D(sourceTexture, vTexcoord);
    vec4 second = texture2D(secondTexture, vTexcoord);
    vec4 result;
    if (operationType == 0.0) {
        result = first + second;
    } else if (operationType == 1.0) {
        result = first - second;
    } else if (operationType == 2.0) {
        result = first * second;
    } else if (operationType == 3.0) {
        // Channel by channel, with nothing for a zero divisor.
        vec4 nonZero = vec4(notEqual(second, vec4(0.0)));
        result = nonZero * first / (second + (1.0 - nonZero));
    } else if (operationType == 4.0) {
        result = min(first, second);
    } else if (operationType == 5.0) {
        result = max(first, second);
    } else if (operationType == 6.0) {
        result = abs(first - second);
    } else {
        result = first;
    }
    gl_FragColor = result;
}
