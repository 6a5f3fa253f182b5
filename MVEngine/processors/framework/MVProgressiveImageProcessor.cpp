/*
 * Clears the progress pair, so that work towards a new target starts from scratch.
 */
#include "MVEngine/processors/framework/MVProgressiveImageProcessor.h"

void MVProgressiveImageProcessor::resetProgress() {
    setProcessedProgress(0);
    setTargetProgress(0);
}
