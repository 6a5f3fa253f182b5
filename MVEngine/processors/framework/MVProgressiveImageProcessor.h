#pragma once

#include <opencv2/core/types.hpp>

#include "MVEngine/processors/framework/MVImageProcessor.h"

// Base of processors whose work advances in steps towards a target and can be continued later.
// Subclasses keep this contract in process(): with processedProgress at 0 the work starts from
// scratch; with processedProgress not below targetProgress nothing is done; otherwise the work
// between the two is done and processedProgress becomes targetProgress.
class MVProgressiveImageProcessor : public MVImageProcessor {
    PF_CLASS(MVProgressiveImageProcessor, MVImageProcessor)

public:
    // How far the caller wants the work to go, from 0 to 1; setting it only checks and stores it.
    PF_BOUNDED_PROPERTY(double, targetProgress, TargetProgress, 0.0, 1.0, 0.0)
    // How far the work has got; subclasses set it at the end of each process().
    PF_PROPERTY(double, processedProgress, ProcessedProgress)

    // The size of what is being processed; subclasses report it (the base has none).
    virtual cv::Size2d canvasSize() const { return {}; }

    // Both progress values back to 0, the target through its checked setter.
    void resetProgress();
};
