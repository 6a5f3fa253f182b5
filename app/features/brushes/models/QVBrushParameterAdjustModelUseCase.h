#pragma once

#include "MVKit/MVEnum.h"

// The screens an adjust model is meant for: every screen, or small (phone) or large (pad) ones.
MV_ENUM(QVBrushParameterAdjustModelUseCase, QVBrushParameterAdjustModelUseCaseDefault,
        QVBrushParameterAdjustModelUseCaseSmallScreens, QVBrushParameterAdjustModelUseCaseLargeScreens);
