precision mediump float;

// Premultiplied by the drawer's opacity.
uniform vec4 color;

void main() {
    gl_FragColor = color;
}
