#pragma once

#include "MVEngine/processors/effects/MVBWProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"

// The engine's black-and-white effect under the user's mask. Its shader does not keep the input
// colour in a variable, so the mask mixes with the input sampled from "_input".
QV_FEATURE_INTERNAL_PROCESSOR(QVBWInternalProcessor, MVBWProcessor, std::nullopt);
