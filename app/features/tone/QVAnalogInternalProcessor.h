#pragma once

#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"

// The engine's analog-film effect under the user's mask. Its shader keeps the input colour, as
// sampled, in "source" to the end of its main function, so the mask mixes with that rather than
// sampling the input a second time.
QV_FEATURE_INTERNAL_PROCESSOR(QVAnalogInternalProcessor, MVAnalogFilmProcessor, "source");
