precision highp float;

// Half floats: the local-contrast difference in red (the rest is left behind).
uniform highp sampler2D sourceTexture;
// One byte per texel, at most 256 on the longer side, filtered up to the output's size.
uniform highp sampler2D vignettingTexture;

varying highp vec2 vTexcoord;

// The film looks' two per-pixel layers in one texel, so that their pass reads them in one fetch.
// The vignette is sampled where the film pass would sample it, through the same byte filtering,
// and half floats keep every byte level of it to well within a level.
void main() {
    gl_FragColor = vec4(texture2D(sourceTexture, vTexcoord).r, texture2D(vignettingTexture, vTexcoord).r, 0.0, 1.0);
}
