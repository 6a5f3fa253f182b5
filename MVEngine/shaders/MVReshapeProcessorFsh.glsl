precision highp float;

// The displacements before this pass: one texel per mesh vertex, in normalised input units.
uniform highp sampler2D sourceTexture;
// Where the mesh may move (red 1) and where it is frozen (red 0), over the input.
uniform highp sampler2D maskTexture;
// 0 pushes along `direction`, 1 grows (positive `scale`) or shrinks (negative) about `center`,
// 2 pulls the displacement back towards zero.
uniform highp float mode;
// In units of the input's longer side, as `aspectFactor` turns normalised input points into them.
uniform highp vec2 center;
// The drag, in normalised input units.
uniform highp vec2 direction;
uniform highp float scale;
// The brush's diameter in units of the longer side; `density` the part of its radius that works
// at full strength; `pressure` the strength there.
uniform highp float diameter;
uniform highp float density;
uniform highp float pressure;
uniform highp vec2 aspectFactor;

varying highp vec2 vTexcoord;

void main() {
    highp vec4 current = texture2D(sourceTexture, vTexcoord);
    highp vec2 displacement = current.xy;
    // The pass covers the mesh texture texel for texel, so this fragment's pixel centre, over its
    // texel centre in normalised coordinates, gives the mesh's size; the vertex of texel i rests
    // at i / (size - 1) of the input.
    highp vec2 meshSize = gl_FragCoord.xy / vTexcoord;
    highp vec2 rest = (gl_FragCoord.xy - 0.5) / (meshSize - 1.0);

    // The brush acts where the vertex shows its content now, measured in the longer side's units
    // so that it stays round on oblong images.
    highp vec2 shown = (rest + displacement) * aspectFactor;
    highp float radius = 0.5 * diameter;
    highp float distanceToCenter = length(shown - center);
    highp float falloff = radius > 0.0 ? 1.0 - smoothstep(clamp(density, 0.0, 0.999) * radius, radius,
                                                          distanceToCenter)
                                       : 0.0;
    highp float freedom = texture2D(maskTexture, rest).r;
    highp float strength = clamp(pressure, 0.0, 1.0) * falloff * freedom;
    // Where the brush does not act the texel stays exactly as it was.
    if (!(strength > 0.0)) {
        gl_FragColor = current;
        return;
    }

    if (mode < 0.5) {
        displacement += direction * strength;
    } else if (mode < 1.5) {
        // Growing by 1 + s and shrinking by 1 / (1 + s) are each other's undoing.
        highp float amount = scale * strength;
        highp float factor = amount >= 0.0 ? 1.0 + amount : 1.0 / (1.0 - amount);
        highp vec2 moved = center + (shown - center) * factor;
        displacement = moved / aspectFactor - rest;
    } else {
        displacement *= 1.0 - strength;
    }
    gl_FragColor = vec4(displacement, current.zw);
}
