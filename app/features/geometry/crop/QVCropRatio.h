#pragma once

#include "MVKit/MVEnum.h"

// The aspect-ratio presets of the crop tools. Free locks nothing; the others lock the crop
// rectangle's width / height to the ratio in their name (QVCropProcessor::ratioForPreset).
MV_ENUM(QVCropRatio, QVCropRatioFree, QVCropRatio1x1, QVCropRatio5x4, QVCropRatio4x3, QVCropRatio3x2,
        QVCropRatio16x10, QVCropRatio16x9, QVCropRatio235x1)
