attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// From the unit square over the quad to the target's normalised coordinates under it.
uniform mat3 targetTextureMat;

varying highp vec2 vTexcoord;
varying highp vec2 vTargetTexcoord;
varying highp vec2 vPatchTexcoord;

void main() {
    vTexcoord = (texture * vec3(texcoord, 1.0)).xy;
    vTargetTexcoord = (targetTextureMat * vec3(texcoord, 1.0)).xy;
    // The membrane and the mask cover exactly the patch.
    vPatchTexcoord = texcoord;
    gl_Position = projection * modelview * position;
}
