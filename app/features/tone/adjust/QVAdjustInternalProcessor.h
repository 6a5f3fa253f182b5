#pragma once

#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"

// The engine's adjust processor under the user's mask. Its fragment program keeps the input colour
// in "color", which the mask mixes with.
QV_FEATURE_INTERNAL_PROCESSOR(QVAdjustInternalProcessor, MVAdjustProcessor, "color");
