#pragma once

#include <memory>

class MVNextIterationPlacement;

// How a GPU processor's passes follow one another: the strategy counts the passes of one
// processing call and names each pass's source and target; the processor draws them.
class MVProcessingStrategy {
public:
    virtual ~MVProcessingStrategy() = default;

    // A processing call is about to run its passes: the count starts afresh.
    virtual void processingWillBegin() = 0;
    virtual bool hasMoreIterations() = 0;
    // The next pass is starting.
    virtual std::shared_ptr<MVNextIterationPlacement> iterationStarted() = 0;
    // The pass answered by the last iterationStarted() has been drawn.
    virtual void iterationEnded() = 0;
};
