#pragma once

#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"

// The engine's clarity processor under the user's mask. Its shader does not keep the input colour
// in a variable, so the mask mixes with the input sampled from "_input".
QV_FEATURE_INTERNAL_PROCESSOR(QVClarityInternalProcessor, MVClarityProcessor, std::nullopt);
