precision highp float;

uniform highp sampler2D sourceTexture;
// Any number; each gives another pattern.
uniform highp float seed;
// Cells of the coarsest scale per shorter side, divided by four.
uniform highp float density;
// The output's width over its height, so that cells are square in pixels.
uniform highp float directionality;

varying highp vec2 vTexcoord;

// A pseudo-random number in [0, 1) for each point of the integer lattice, without trigonometry so
// that it is the same on every GPU with IEEE single precision.
float latticeValue(vec2 cell) {
    vec3 p = fract(vec3(cell.xyx) * 0.1031);
    p += dot(p, p.yzx + 33.33);
    return fract((p.x + p.y) * p.z);
}

// Value noise: the lattice values interpolated smoothly.
float valueNoise(vec2 point) {
    vec2 cell = floor(point);
    vec2 f = fract(point);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = latticeValue(cell);
    float b = latticeValue(cell + vec2(1.0, 0.0));
    float c = latticeValue(cell + vec2(0.0, 1.0));
    float d = latticeValue(cell + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

void main() {
    // Each seed moves the pattern far along the lattice.
    vec2 origin = vec2(fract(seed * 0.618034) * 4096.0, fract(seed * 0.414214) * 4096.0);
    vec2 point = vTexcoord * vec2(directionality, 1.0) * (4.0 * density);
    // Five scales, each twice as fine and half as strong as the one before.
    float sum = 0.0;
    float weight = 0.5;
    float total = 0.0;
    for (int octave = 0; octave < 5; ++octave) {
        sum += weight * valueNoise(origin + point);
        total += weight;
        point *= 2.0;
        origin += vec2(17.0, 59.0);
        weight *= 0.5;
    }
    gl_FragColor = vec4(vec3(sum / total), texture2D(sourceTexture, vec2(0.5)).a);
}
