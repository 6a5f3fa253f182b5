#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "MVEngine/processors/framework/MVProcessingStrategy.h"
#include "platform/runtime/Object.h"

class MVFbo;
class MVTexture;

// A chain of passes of one program from an input into several outputs: output k holds the image
// after iterationsPerOutput[k] passes counted from the start of the run (the counts are weakly
// increasing and positive, one per output). Passes ping-pong between the output being worked
// towards and an intermediate texture of that output's size, and no pass ever samples the texture
// it draws into: the passes of an output alternate backwards from the one that completes it, so
// each output's count may be any number. Outputs due after the same pass receive a copy.
class MVIterativeProcessingStrategy : public pf::Object, public MVProcessingStrategy {
public:
    using IterationStartedBlock = std::function<void(std::uint64_t iteration)>;

    // Input and at least one output are required.
    MVIterativeProcessingStrategy(std::shared_ptr<MVTexture> input, std::vector<std::shared_ptr<MVTexture>> outputs);

    void processingWillBegin() override;
    bool hasMoreIterations() override;
    std::shared_ptr<MVNextIterationPlacement> iterationStarted() override;
    void iterationEnded() override;

    // One per output, all at 1 until set.
    const std::vector<std::size_t>& iterationsPerOutput() const;
    // Checked before anything is stored: one count per output, each positive and at least the one
    // before it.
    void setIterationsPerOutput(std::vector<std::size_t> iterationsPerOutput);
    // Called before every pass with its index, counted from 0.
    const IterationStartedBlock& iterationStartedBlock() const { return iterationStartedBlock_; }
    void setIterationStartedBlock(IterationStartedBlock block) { iterationStartedBlock_ = std::move(block); }

    std::size_t totalNumberOfIterations() const;
    std::size_t iterationsForNextOutput() const;

    // The steps of a run.
    void prepareNextOutput();
    void setSourceTextureAndTargetFboForIteration(std::uint64_t iteration);
    bool shouldProduceOutputs() const;
    void produceOutputs();
    void resetState();
    // Made on first need, and anew when the output being worked towards has another size.
    const std::shared_ptr<MVFbo>& intermediateFbo();

    std::uint64_t currentIteration() const { return currentIteration_; }
    std::size_t nextOutputIndex() const { return nextOutputIndex_; }
    const std::shared_ptr<MVTexture>& input() const { return input_; }
    const std::vector<std::shared_ptr<MVTexture>>& outputs() const { return outputs_; }
    const std::shared_ptr<MVTexture>& intermediateTexture() const { return intermediateTexture_; }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    const std::shared_ptr<MVFbo>& outputFbo() const { return outputFbo_; }
    const std::shared_ptr<MVTexture>& sourceTexture() const { return sourceTexture_; }
    const std::shared_ptr<MVTexture>& targetTexture() const { return targetTexture_; }
    const std::shared_ptr<MVFbo>& targetFbo() const { return targetFbo_; }
    const std::shared_ptr<MVTexture>& previousTargetTexture() const { return previousTargetTexture_; }

private:
    std::vector<std::size_t> iterationsPerOutput_;
    IterationStartedBlock iterationStartedBlock_;
    std::uint64_t currentIteration_ = 0;
    std::shared_ptr<MVTexture> input_;
    std::vector<std::shared_ptr<MVTexture>> outputs_;
    std::shared_ptr<MVTexture> intermediateTexture_;
    std::shared_ptr<MVFbo> intermediateFbo_;
    std::shared_ptr<MVFbo> outputFbo_;
    std::shared_ptr<MVTexture> outputTexture_;
    std::shared_ptr<MVTexture> sourceTexture_;
    std::shared_ptr<MVFbo> targetFbo_;
    std::shared_ptr<MVTexture> targetTexture_;
    std::shared_ptr<MVTexture> previousTargetTexture_;
    std::size_t nextOutputIndex_ = 0;
};
