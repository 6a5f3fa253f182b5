#pragma once

#include "MVKit/MVEnum.h"

// How duo blends its toning onto the photo: the engine's blend modes of the same number
// (MVBlendMode), handed unchanged to the duo effect.
MV_ENUM(QVDuoBlendMode, QVDuoBlendModeNormal, QVDuoBlendModeDarken, QVDuoBlendModeMultiply, QVDuoBlendModeHardLight,
        QVDuoBlendModeSoftLight, QVDuoBlendModeLighten, QVDuoBlendModeScreen, QVDuoBlendModeColorBurn,
        QVDuoBlendModeOverlay, QVDuoBlendModePlusLighter, QVDuoBlendModePlusDarker);
