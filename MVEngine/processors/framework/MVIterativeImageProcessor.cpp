/*
 * Applies one program repeatedly by joining a rect drawer to an iterative strategy that decides
 * what each pass reads and draws into. Both public constructors end in the private one, which
 * takes a drawer and strategy already built by makeParts, since the base class and this class must
 * hold the same strategy object. Iteration counts live only in the strategy. In return, the
 * strategy calls back into the processor before a pass, through a block installed by the
 * constructor and cleared by the destructor.
 */
#include "MVEngine/processors/framework/MVIterativeImageProcessor.h"

#include <algorithm>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVIterativeProcessingStrategy.h"
#include "MVKit/MVAssert.h"

MVIterativeImageProcessor::MVIterativeImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                     std::shared_ptr<MVTexture> sourceTexture, Textures outputs,
                                                     const MVProgramFactory& factory)
    : MVIterativeImageProcessor(vertexSource, fragmentSource, std::move(sourceTexture), {}, std::move(outputs),
                                factory) {}

// The texture and outputs are copied here, not moved: makeParts reads them in the same argument
// list, whose evaluation order is not fixed, so a move could empty them before they are checked
// and used.
MVIterativeImageProcessor::MVIterativeImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                     std::shared_ptr<MVTexture> sourceTexture,
                                                     const UniformToTexture& auxiliaryTextures, Textures outputs,
                                                     const MVProgramFactory& factory)
    : MVIterativeImageProcessor(makeParts(vertexSource, fragmentSource, sourceTexture, outputs, factory), sourceTexture,
                                auxiliaryTextures, outputs) {}

MVIterativeImageProcessor::MVIterativeImageProcessor(Parts parts, std::shared_ptr<MVTexture> sourceTexture,
                                                     const UniformToTexture& auxiliaryTextures, Textures outputs)
    : MVGPUImageProcessor(parts.drawer, parts.strategy, auxiliaryTextures),
      inputTexture_(std::move(sourceTexture)),
      outputTextures_(std::move(outputs)),
      iterativeStrategy_(parts.strategy) {
    // The strategy may outlive the processor (anyone may hold it); the destructor unhooks it.
    iterativeStrategy_->setIterationStartedBlock([this](std::uint64_t iteration) { iterationStarted(iteration); });
    // Inside a constructor this virtual call reaches this class's version, not a subclass's
    // override. Three outputs start as {1, 1, 1}, so one pass fills all of them.
    setIterationsPerOutput(defaultIterationsPerOutputWithCount(outputTextures_.size()));
}

MVIterativeImageProcessor::~MVIterativeImageProcessor() {
    // The block captures a bare `this`. The strategy tests the block before calling it, so a
    // strategy still held elsewhere can run on without the hook.
    iterativeStrategy_->setIterationStartedBlock(nullptr);
}

MVIterativeImageProcessor::Parts MVIterativeImageProcessor::makeParts(const std::string& vertexSource,
                                                                      const std::string& fragmentSource,
                                                                      const std::shared_ptr<MVTexture>& sourceTexture,
                                                                      const Textures& outputs,
                                                                      const MVProgramFactory& factory) {
    MVParameterAssert(outputTexturesAreSimilar(outputs),
                      "Output textures doesn't have the same precision or number of channels");
    auto program = factory.programWithSources(vertexSource, fragmentSource);
    auto drawer = MVRectDrawer::drawerWithProgram(std::move(program), sourceTexture);
    return {std::move(drawer), createStrategyWithSourceTexture(sourceTexture, outputs)};
}

std::shared_ptr<MVIterativeProcessingStrategy> MVIterativeImageProcessor::createStrategyWithSourceTexture(
    const std::shared_ptr<MVTexture>& sourceTexture, const Textures& outputs) {
    return std::make_shared<MVIterativeProcessingStrategy>(sourceTexture, outputs);
}

// An empty list passes, because all_of is true over nothing and front() is not reached; the
// strategy's constructor is what refuses it. A null element fails before any format is compared,
// so a null first output is not dereferenced either.
bool MVIterativeImageProcessor::outputTexturesAreSimilar(const Textures& outputs) {
    return std::all_of(outputs.begin(), outputs.end(), [&](const std::shared_ptr<MVTexture>& output) {
        return output && output->pixelFormat() == outputs.front()->pixelFormat();
    });
}

std::vector<std::size_t> MVIterativeImageProcessor::defaultIterationsPerOutputWithCount(std::size_t count) {
    return std::vector<std::size_t>(count, 1);
}

// Counts are totals from the start of the run, not increments: {2, 5} puts three more passes
// between the first output and the second.
void MVIterativeImageProcessor::setIterationsPerOutput(const std::vector<std::size_t>& iterationsPerOutput) {
    iterativeStrategy_->setIterationsPerOutput(iterationsPerOutput);
}

std::vector<std::size_t> MVIterativeImageProcessor::iterationsPerOutput() const {
    return iterativeStrategy_->iterationsPerOutput();
}

// The installed block calls this virtually, so a subclass needs only to override it, without
// replacing the block.
void MVIterativeImageProcessor::iterationStarted(std::uint64_t) {}
