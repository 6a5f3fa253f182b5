attribute vec4 position;
attribute vec2 texcoord;

uniform mat4 modelview;
uniform mat4 projection;
uniform mat3 texture;
// From fractions of the source texture to fractions of the framebuffer; its y is negative where
// the projection flips y.
uniform vec2 meshDisplacementScale;
uniform highp sampler2D meshTexture;

varying highp vec2 vTexcoord;

void main() {
    // A forward warp: the content of this grid point is drawn where its displacement puts it.
    // The projection is orthographic (w = 1), and a whole framebuffer spans 2 in clip space.
    highp vec2 displacement = texture2DLod(meshTexture, texcoord, 0.0).xy;
    gl_Position = projection * modelview * position + vec4(2.0 * displacement * meshDisplacementScale, 0.0, 0.0);
    vTexcoord = (texture * vec3(texcoord, 1.0)).xy;
}
