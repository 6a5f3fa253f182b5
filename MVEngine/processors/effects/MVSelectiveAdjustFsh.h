#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The selective adjust pass: per-range saturation factors, luminance factors and hue offsets,
// weighted by the hue of the HSV copy. The variant with the weighted factors of each hue byte reads
// them from "rangeFactors" instead.
MV_SHADER_HOLDER(MVSelectiveAdjustFsh, sourceTexture, hsvTexture, rangeFactors, redSaturation, redLuminance, redHue,
                 orangeSaturation, orangeLuminance, orangeHue, yellowSaturation, yellowLuminance, yellowHue,
                 greenSaturation, greenLuminance, greenHue, cyanSaturation, cyanLuminance, cyanHue, blueSaturation,
                 blueLuminance, blueHue);
