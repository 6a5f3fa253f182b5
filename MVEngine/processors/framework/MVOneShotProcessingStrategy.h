/*
 * Reduces a processing call to a single turn of the pass loop with one flag: processingWillBegin()
 * clears it, hasMoreIterations() answers its inverse and iterationEnded() sets it. Starting a pass
 * leaves the flag alone, so a pass that was started but not ended is still offered.
 */
#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVProcessingStrategy.h"
#include "platform/runtime/Object.h"

class MVTexture;

// Exactly one pass per processing call: the input drawn into the output's framebuffer (from the
// current context's pool).
class MVOneShotProcessingStrategy : public pf::Object, public MVProcessingStrategy {
public:
    MVOneShotProcessingStrategy(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
        : input_(std::move(input)), output_(std::move(output)) {}

    void processingWillBegin() override { didProcess_ = false; }
    bool hasMoreIterations() override { return !didProcess_; }
    std::shared_ptr<MVNextIterationPlacement> iterationStarted() override;
    void iterationEnded() override { didProcess_ = true; }

    bool didProcess() const { return didProcess_; }
    // Setting true ahead of hasMoreIterations() skips the pass; setting false offers one more.
    void setDidProcess(bool didProcess) { didProcess_ = didProcess; }
    const std::shared_ptr<MVTexture>& input() const { return input_; }
    // Takes effect at the next iterationStarted(), which reads the member anew.
    void setInput(std::shared_ptr<MVTexture> input) { input_ = std::move(input); }
    const std::shared_ptr<MVTexture>& output() const { return output_; }
    void setOutput(std::shared_ptr<MVTexture> output) { output_ = std::move(output); }

private:
    bool didProcess_ = false;
    std::shared_ptr<MVTexture> input_;
    std::shared_ptr<MVTexture> output_;
};
