attribute vec2 position;
attribute vec2 offset;

uniform mat4 modelview;
uniform mat4 projection;
// One framebuffer pixel in clip units; its y is negative where the projection flips y.
uniform vec2 pixelSize;
uniform int width;

void main() {
    // The band's corner lies one grid unit off its line, which would widen the line with the
    // zoom. The line's own point is placed through the matrices and the corner is then pushed
    // out by half the width in framebuffer pixels, so the line keeps its width at every zoom.
    vec4 onLine = projection * modelview * vec4(position - offset, 0.0, 1.0);
    gl_Position = onLine + vec4(offset * pixelSize * (0.5 * float(width)) * onLine.w, 0.0, 0.0);
}
