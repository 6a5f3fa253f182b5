/*
 * Plans a run pass by pass: it picks the texture to read and the framebuffer to draw into, then
 * hands over the outputs that are due once the pass is drawn. The caller begins with
 * processingWillBegin, then repeats hasMoreIterations, iterationStarted, its own draw and
 * iterationEnded, in that order. The target of one pass becomes the source of the next through
 * targetTexture_, while nextOutputIndex_ marks the output being worked towards. Run state is
 * cleared at the start of a run, not at its end.
 */
#include "MVEngine/processors/framework/MVIterativeProcessingStrategy.h"

#include <algorithm>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVKit/MVAssert.h"

namespace {

// Reached only while a run is under way, not from the constructor, so a strategy can be built
// before a GL context is current.
std::shared_ptr<MVFbo> fboForTexture(const std::shared_ptr<MVTexture>& texture) {
    auto pool = MVFboPool::currentPool();
    MVAssert(pool, "Processing needs a current GL context");
    return pool->fboWithTexture(texture);
}

}  // namespace

MVIterativeProcessingStrategy::MVIterativeProcessingStrategy(std::shared_ptr<MVTexture> input,
                                                             std::vector<std::shared_ptr<MVTexture>> outputs)
    : input_(std::move(input)), outputs_(std::move(outputs)) {
    MVParameterAssert(input_);
    MVParameterAssert(!outputs_.empty());
    MVParameterAssert(std::all_of(outputs_.begin(), outputs_.end(), [](const auto& output) { return output; }));
    iterationsPerOutput_.assign(outputs_.size(), 1);
}

const std::vector<std::size_t>& MVIterativeProcessingStrategy::iterationsPerOutput() const {
    return iterationsPerOutput_;
}

// Equal neighbours are allowed and mean outputs due after the same pass: {1, 1, 4} is accepted,
// {2, 1} and {0, 3} are refused.
void MVIterativeProcessingStrategy::setIterationsPerOutput(std::vector<std::size_t> iterationsPerOutput) {
    MVParameterAssert(iterationsPerOutput.size() == outputs_.size(),
                      "Number of iterations elements must be equal to the number of outputs");
    std::size_t previousIterations = 0;
    for (std::size_t iterations : iterationsPerOutput) {
        MVParameterAssert(iterations > 0, "Number of iterations cannot be zero");
        MVParameterAssert(iterations >= previousIterations, "Iterations list must be weakly monotonically increasing");
        previousIterations = iterations;
    }
    iterationsPerOutput_ = std::move(iterationsPerOutput);
}

// The last count is the largest because the list never decreases, and it exists because the
// constructor demands an output.
std::size_t MVIterativeProcessingStrategy::totalNumberOfIterations() const {
    return iterationsPerOutput_.back();
}

// Valid only while an output is pending; after the last one is produced the index equals the
// number of outputs.
std::size_t MVIterativeProcessingStrategy::iterationsForNextOutput() const {
    return iterationsPerOutput_[nextOutputIndex_];
}

void MVIterativeProcessingStrategy::processingWillBegin() {
    resetState();
    prepareNextOutput();
}

bool MVIterativeProcessingStrategy::hasMoreIterations() {
    return currentIteration_ < totalNumberOfIterations();
}

std::shared_ptr<MVNextIterationPlacement> MVIterativeProcessingStrategy::iterationStarted() {
    MVAssert(hasMoreIterations(), "Tried to start iteration while no iterations are left");
    setSourceTextureAndTargetFboForIteration(currentIteration_);
    // Runs after the textures are chosen and before the caller draws, so the block can already
    // query this pass's source and target.
    if (iterationStartedBlock_) iterationStartedBlock_(currentIteration_);
    return std::make_shared<MVNextIterationPlacement>(sourceTexture_, targetFbo_);
}

void MVIterativeProcessingStrategy::iterationEnded() {
    MVAssert(hasMoreIterations(), "Tried to end iteration while no iterations are left");
    // Must precede the increment, since both steps count the pass just drawn as currentIteration_
    // + 1.
    if (shouldProduceOutputs()) produceOutputs();
    ++currentIteration_;
}

void MVIterativeProcessingStrategy::prepareNextOutput() {
    outputTexture_ = outputs_[nextOutputIndex_];
    outputFbo_ = fboForTexture(outputTexture_);
}

// With counts {3}, passes 0, 1 and 2 draw into the output, the intermediate and the output. With
// {2, 3}, pass 0 draws into the intermediate, pass 1 into the first output, and pass 2 into the
// second while reading the first. The unsigned subtraction cannot wrap, because the index moves on
// as soon as an output's count is reached.
void MVIterativeProcessingStrategy::setSourceTextureAndTargetFboForIteration(std::uint64_t iteration) {
    previousTargetTexture_ = targetTexture_ ? targetTexture_ : input_;
    // Counted back from the pass that completes the output, which draws into the output itself,
    // the passes alternate between the intermediate texture and the output. The first pass towards
    // an output reads the input or the previous output, never one of the two it may draw into,
    // except when the caller hands the same texture twice; then the pass goes to the other one.
    bool intoOutput = (iterationsForNextOutput() - 1 - iteration) % 2 == 0;
    if (intoOutput && outputTexture_ == previousTargetTexture_) {
        intoOutput = false;
    } else if (!intoOutput) {
        // Called for its effect: it may replace intermediateTexture_, which has to be current
        // before the comparison. The swap matters when input and output are one texture: with
        // count 3 the passes go to the intermediate, the output and the intermediate again, and
        // produceOutputs then copies the result over.
        intermediateFbo();
        if (intermediateTexture_ == previousTargetTexture_) intoOutput = true;
    }
    if (intoOutput) {
        targetFbo_ = outputFbo_;
        targetTexture_ = outputTexture_;
    } else {
        targetFbo_ = intermediateFbo();
        targetTexture_ = intermediateTexture_;
    }
    sourceTexture_ = previousTargetTexture_;
}

bool MVIterativeProcessingStrategy::shouldProduceOutputs() const {
    return currentIteration_ + 1 == iterationsForNextOutput();
}

void MVIterativeProcessingStrategy::produceOutputs() {
    // A completing pass drew into the intermediate texture only when the output was also its
    // source; the output takes the result now, and the next pass reads the output.
    if (targetTexture_ != outputTexture_) {
        targetTexture_->cloneTo(outputTexture_);
        targetTexture_ = outputTexture_;
        targetFbo_ = outputFbo_;
    }
    ++nextOutputIndex_;
    // For counts {2, 2, 5}, the second pass completes output 0, this loop copies it to output 1,
    // and stops at 5. outputTexture_ still names output 0 here because prepareNextOutput has not
    // run yet.
    while (nextOutputIndex_ < outputs_.size() && iterationsPerOutput_[nextOutputIndex_] == currentIteration_ + 1) {
        outputTexture_->cloneTo(outputs_[nextOutputIndex_]);
        ++nextOutputIndex_;
    }
    if (nextOutputIndex_ < outputs_.size()) prepareNextOutput();
}

// The counts and the block survive a reset. Clearing targetTexture_ is what makes the first pass
// of the next run read the input.
void MVIterativeProcessingStrategy::resetState() {
    nextOutputIndex_ = 0;
    currentIteration_ = 0;
    intermediateTexture_.reset();
    intermediateFbo_.reset();
    outputTexture_.reset();
    outputFbo_.reset();
    sourceTexture_.reset();
    targetTexture_.reset();
    targetFbo_.reset();
    previousTargetTexture_.reset();
}

const std::shared_ptr<MVFbo>& MVIterativeProcessingStrategy::intermediateFbo() {
    const std::shared_ptr<MVTexture>& output = outputs_[nextOutputIndex_];
    // Only the size is compared, so reuse relies on outputs sharing a pixel format, which
    // MVIterativeImageProcessor checks before it makes a strategy.
    if (intermediateFbo_ && intermediateFbo_->size() == output->size()) return intermediateFbo_;
    intermediateTexture_ = MVTexture::textureWithPropertiesOf(*output);
    intermediateFbo_ = fboForTexture(intermediateTexture_);
    return intermediateFbo_;
}
