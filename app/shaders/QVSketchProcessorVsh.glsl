attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
uniform highp vec2 sketchScaling;
uniform highp mat2 sketchRotation;
uniform highp mat2 paperRotation;
uniform highp float aspectRatio;

varying highp vec2 vTexcoord;
varying highp vec2 vSketchTexcoord;
varying highp vec2 vPaperTexcoord;

// What each uniform does is written in the holder, app/features/artistic/QVSketchProcessorVsh.h.
void main() {
    // The texture matrix may be projective (see the engine's passthrough vertex shader): dividing
    // by q here and the clip position by |q| keeps the mapping exact per fragment.
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    vSketchTexcoord = sketchRotation * (vTexcoord * sketchScaling);
    highp vec2 paper = paperRotation * (vTexcoord - 0.5);
    paper = aspectRatio > 1.0 ? vec2(paper.x, paper.y / aspectRatio) : vec2(paper.x * aspectRatio, paper.y);
    vPaperTexcoord = paper + 0.5;
    gl_Position = (projection * modelview * position) / abs(q);
}
