#pragma once

#include <opencv2/core/matx.hpp>

#include "MVKit/MVVector.h"
#include "platform/graphics/Color.h"

// Colours as vectors: red, green, blue, alpha in [0, 1], in that order. Colour pickers hand their
// colour to processors as a vector, brushes and vector objects turn vectors back into colours.
// Every platform colour has red, green, blue and alpha (greys included), so no conversion fails.

// Red, green, blue, alpha, each narrowed to float.
MVVector4 mv_mvVector(const pf::Color& color);
// Hue (a whole turn is 1), saturation, brightness, alpha; a grey gives (0, 0, white, alpha).
MVVector4 mv_mvVectorHSVA(const pf::Color& color);
// Red, green, blue, alpha as bytes: each component times 255 rounded to the nearest integer,
// halves away from zero (0.5 gives 128). Components outside [0, 1] are clamped to the byte range
// and a NaN gives 0.
cv::Vec4b mv_cvVector(const pf::Color& color);
// The colour with red, green, blue and alpha taken from the four components.
pf::Color mv_colorWithMVVector(MVVector4 vector);
