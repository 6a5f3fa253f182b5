attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// Normalised output position to homogeneous normalised front and mask positions.
uniform highp mat3 frontMatrix;
uniform highp mat3 maskMatrix;

varying highp vec2 vTexcoord;
varying highp vec3 vFront;
varying highp vec3 vMask;

void main() {
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    // The back is drawn over the output rectangle for rectangle, so its normalised texture position
    // is the normalised output position, for whole and partial draws alike.
    vFront = frontMatrix * vec3(vTexcoord, 1.0);
    vMask = maskMatrix * vec3(vTexcoord, 1.0);
    gl_Position = (projection * modelview * position) / abs(q);
}
