#pragma once

#include "MVEngine/processors/effects/MVDuoProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"

// The engine's duo toning under the user's mask; its shader keeps the input colour in "color",
// which the mask mixes with.
QV_FEATURE_INTERNAL_PROCESSOR(QVDuoInternalProcessor, MVDuoProcessor, "color");
