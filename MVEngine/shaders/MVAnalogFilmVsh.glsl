attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// Output size over grain size: one grain texel per output pixel, tiling when the grain repeats.
uniform highp vec2 grainScaling;
// Quarter turns of the light leak about the asset's centre.
uniform highp mat2 lightLeakRotation;
// Input width over height; shared with the fragment stage.
uniform highp float aspectRatio;
// Reserved for a grunge overlay; nothing reads it.
uniform highp mat2 grungeRotation;

varying highp vec2 vTexcoord;
varying highp vec2 vGrainTexcoord;
varying highp vec2 vLightLeakTexcoord;

void main() {
    highp vec3 projected = texture * vec3(texcoord, 1.0);
    highp float q = projected.z == 0.0 ? 1.0 : projected.z;
    vTexcoord = projected.xy / q;
    vGrainTexcoord = vTexcoord * grainScaling;
    // The square asset fills the photo along its longer side and is cropped along the other, so the
    // leak keeps its proportions; the turn happens in the square, before the crop.
    highp vec2 fill = aspectRatio >= 1.0 ? vec2(1.0, 1.0 / aspectRatio) : vec2(aspectRatio, 1.0);
    vLightLeakTexcoord = lightLeakRotation * ((vTexcoord - 0.5) * fill) + 0.5;
    gl_Position = (projection * modelview * position) / abs(q);
}
