attribute vec4 position;
attribute vec2 texcoord;
attribute vec4 color;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// The unit square onto the source square (turned) and onto the target square, both in normalised
// coordinates of the source texture.
uniform mat3 sourceModelview;
uniform mat3 targetModelview;
uniform bool flip;

varying highp vec2 vSourceTexcoord;
// Named like every other drawer's texture coordinate so that program factories that blend by a
// mask read the mask where the patch lands.
varying highp vec2 vTexcoord;
varying highp vec4 vColor;

void main() {
    gl_Position = projection * modelview * position;
    highp vec2 unit = (texture * vec3(texcoord, 1.0)).xy;
    highp vec2 sourceUnit = flip ? vec2(1.0 - unit.x, unit.y) : unit;
    vSourceTexcoord = (sourceModelview * vec3(sourceUnit, 1.0)).xy;
    vTexcoord = (targetModelview * vec3(unit, 1.0)).xy;
    vColor = color;
}
