#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The selective adjust pass: per-range saturation factors, luminance factors and hue offsets,
// weighted by the hue of the HSV copy. The variant with the weighted factors of each hue byte reads
// them from "rangeFactors" instead; the packed variant reads the hue from its texture's alpha at
// texel centres, given its size in "packedTextureSize".
MV_SHADER_HOLDER(MVSelectiveAdjustFsh, sourceTexture, hsvTexture, packedTextureSize, rangeFactors, redSaturation, redLuminance, redHue,
                 orangeSaturation, orangeLuminance, orangeHue, yellowSaturation, yellowLuminance, yellowHue,
                 greenSaturation, greenLuminance, greenHue, cyanSaturation, cyanLuminance, cyanHue, blueSaturation,
                 blueLuminance, blueHue);
