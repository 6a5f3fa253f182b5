#pragma once

#include "MVKit/MVEnum.h"

// How the painting's brush-stroke texture is mirrored. The values are bit sets: bit 0 mirrors
// left-right, bit 1 top-bottom, so going from one value to another mirrors by their XOR. Stored
// and written by name.
MV_ENUM_BEGIN(QVPaintingSamplingTransform, QVPaintingSamplingTransformNone, QVPaintingSamplingTransformFlipX,
              QVPaintingSamplingTransformFlipY, QVPaintingSamplingTransformFlipXY)
MV_ENUM_END(QVPaintingSamplingTransform)
