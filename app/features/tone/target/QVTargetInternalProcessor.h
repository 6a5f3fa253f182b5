#pragma once

#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"

// The engine's colour-range adjustment under the user's mask; its shader keeps the input colour
// in "color", which the mask mixes with.
QV_FEATURE_INTERNAL_PROCESSOR(QVTargetInternalProcessor, MVColorRangeAdjustProcessor, "color");
