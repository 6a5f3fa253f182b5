precision highp float;

// One collage cell's photo over the collage. What each uniform does is written in the holder,
// app/features/compose/collage/QVCollageSingleImageFsh.h; the CPU reference of the tests follows
// the same text.

uniform highp sampler2D sourceTexture;
uniform highp sampler2D mask;
uniform highp sampler2D imageTexture;
uniform highp float imageMappingKey;
uniform highp float imageMappingKeyValidator;
uniform highp float alpha;
uniform highp vec3 color;

varying highp vec2 vTexcoord;

void main() {
    highp vec4 source = texture2D(sourceTexture, vTexcoord);
    highp float key = texture2D(mask, vTexcoord).r;
    if (abs(key - imageMappingKey) >= imageMappingKeyValidator) {
        gl_FragColor = source;
        return;
    }
    highp vec4 image = texture2D(imageTexture, vTexcoord);
    gl_FragColor = mix(image, vec4(color, 1.0), alpha);
}
