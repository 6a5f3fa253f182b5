/*
 * Sets the processed and then the target progress to zero.
 */
#include "MVEngine/processors/MVProgressiveImageProcessor.h"

void MVProgressiveImageProcessor::resetProgress() {
    setProcessedProgress(0);
    setTargetProgress(0);
}
