#pragma once

#include "MVKit/MVEnum.h"

// The output aspect ratios offered for layouts (collage and similar processors), square first.
MV_ENUM_BEGIN(QVAspectRatio, QVAspectRatio1x1, QVAspectRatio5x4, QVAspectRatio4x3, QVAspectRatio3x2, QVAspectRatio16x10,
              QVAspectRatio16x9, QVAspectRatio235x1)
public:
// Width divided by height.
double aspectRatio() const;
MV_ENUM_END(QVAspectRatio)
