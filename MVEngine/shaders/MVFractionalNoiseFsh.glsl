precision highp float;

uniform highp sampler2D sourceTexture;
// The contrast around mid-grey: 0 gives flat grey, 1 the noise as made, more is clipped.
uniform highp float amplitude;
// Numbers in [0, 1) that place the pattern along x, along y and along a third axis through it.
uniform highp float horizontalSeed;
uniform highp float verticalSeed;
uniform highp float velocitySeed;

varying highp vec2 vTexcoord;

// A pseudo-random number in [0, 1) for each point of the integer lattice, without trigonometry.
float latticeValue(vec3 cell) {
    vec3 p = fract(cell * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}

// Value noise in three dimensions, the lattice values interpolated smoothly.
float valueNoise(vec3 point) {
    vec3 cell = floor(point);
    vec3 f = fract(point);
    vec3 u = f * f * (3.0 - 2.0 * f);
    float a = mix(latticeValue(cell), latticeValue(cell + vec3(1.0, 0.0, 0.0)), u.x);
    float b = mix(latticeValue(cell + vec3(0.0, 1.0, 0.0)), latticeValue(cell + vec3(1.0, 1.0, 0.0)), u.x);
    float c = mix(latticeValue(cell + vec3(0.0, 0.0, 1.0)), latticeValue(cell + vec3(1.0, 0.0, 1.0)), u.x);
    float d = mix(latticeValue(cell + vec3(0.0, 1.0, 1.0)), latticeValue(cell + vec3(1.0, 1.0, 1.0)), u.x);
    return mix(mix(a, b, u.y), mix(c, d, u.y), u.z);
}

void main() {
    vec3 point = vec3(vTexcoord * 8.0, 0.0) + vec3(horizontalSeed, verticalSeed, velocitySeed) * 1024.0;
    // Fractional Brownian motion: six octaves, each twice as fine and half as strong.
    float sum = 0.0;
    float weight = 0.5;
    float total = 0.0;
    for (int octave = 0; octave < 6; ++octave) {
        sum += weight * valueNoise(point);
        total += weight;
        point = point * 2.0 + vec3(11.0, 23.0, 7.0);
        weight *= 0.5;
    }
    float value = clamp(0.5 + amplitude * (sum / total - 0.5), 0.0, 1.0);
    gl_FragColor = vec4(vec3(value), texture2D(sourceTexture, vec2(0.5)).a);
}
