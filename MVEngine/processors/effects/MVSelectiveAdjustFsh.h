#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The selective adjust pass: per-range saturation factors, luminance factors and hue offsets,
// weighted by the hue of the HSV copy.
MV_SHADER_HOLDER(MVSelectiveAdjustFsh, sourceTexture, hsvTexture, redSaturation, redLuminance, redHue, orangeSaturation,
                 orangeLuminance, orangeHue, yellowSaturation, yellowLuminance, yellowHue, greenSaturation,
                 greenLuminance, greenHue, cyanSaturation, cyanLuminance, cyanHue, blueSaturation, blueLuminance,
                 blueHue);
