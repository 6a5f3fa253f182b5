attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// One texel of the input level.
uniform highp vec2 texelOffset;
// Output size over twice the input size when the step doubles the size, else (1, 1).
uniform highp vec2 texelScaling;

varying highp vec2 vTexcoord;
varying highp vec2 vTexelOffset;
// The output position in normalised coordinates of the input's grid: times the input's size it
// falls in the input texel that an output pixel comes from (pixel q of a doubled level from q / 2).
varying highp vec2 vGrid;

void main() {
    vTexcoord = (texture * vec3(texcoord, 1.0)).xy;
    vTexelOffset = texelOffset;
    vGrid = vTexcoord * texelScaling;
    gl_Position = projection * modelview * position;
}
