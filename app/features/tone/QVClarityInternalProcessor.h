#pragma once

#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"

// The engine's clarity processor under the user's mask. The mask mixes with the input colour its
// program already read ("source"), so the masked pass reads the input once.
QV_FEATURE_INTERNAL_PROCESSOR(QVClarityInternalProcessor, MVClarityProcessor, "source");
