/*
 * Turns each requested filter iteration into two passes of the iterative base and sets
 * "texelOffset" before a pass according to its number: even passes run along x, odd ones along y.
 * Counts are doubled on the way in and halved on the way out, so callers deal in filter iterations
 * while the base deals in passes. The sizes behind the offsets are read once, at construction.
 */
#include "MVEngine/processors/framework/MVSeparableImageProcessor.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVVerifierProgramFactory.h"
#include "MVEngine/processors/framework/MVIterativeProcessingStrategy.h"

MVSeparableImageProcessor::MVSeparableImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                     std::shared_ptr<MVTexture> sourceTexture, Textures outputs,
                                                     const MVProgramFactory& factory)
    : MVSeparableImageProcessor(vertexSource, fragmentSource, std::move(sourceTexture), {}, std::move(outputs),
                                factory) {}

MVSeparableImageProcessor::MVSeparableImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                     std::shared_ptr<MVTexture> sourceTexture,
                                                     const UniformToTexture& auxiliaryTextures, Textures outputs,
                                                     const MVProgramFactory& factory)
    : MVIterativeImageProcessor(vertexSource, fragmentSource, std::move(sourceTexture), auxiliaryTextures,
                                std::move(outputs), factory),
      inputSize_(inputTexture()->size()),
      outputSize_(outputTextures().front()->size()) {
    // Inside the constructor this call resolves to this class's override, so the defaults are
    // doubled as well: a default of 1 becomes 2 passes.
    setIterationsPerOutput(defaultIterationsPerOutputWithCount(outputTextures().size()));
}

const std::shared_ptr<MVProgramFactory>& MVSeparableImageProcessor::programFactory() {
    // Built on first use, so it is ready whenever a constructor's default argument asks for it.
    static const std::shared_ptr<MVProgramFactory> factory =
        std::make_shared<MVVerifierProgramFactory>(std::set<std::string>{"texelOffset"});
    return factory;
}

void MVSeparableImageProcessor::setIterationsPerOutput(const std::vector<std::size_t>& iterationsPerOutput) {
    MVIterativeImageProcessor::setIterationsPerOutput(multiplyArray(iterationsPerOutput, 2));
}

std::vector<std::size_t> MVSeparableImageProcessor::iterationsPerOutput() const {
    // Exact for counts stored by the setter above: 3 is kept as 6 and read back as 3.
    return multiplyArray(MVIterativeImageProcessor::iterationsPerOutput(), 0.5);
}

void MVSeparableImageProcessor::iterationStarted(std::uint64_t iteration) {
    // With an input 200 wide and a first output of 100 by 50, passes 0 to 3 get (0.005, 0), (0,
    // 0.02), (0.01, 0) and (0, 0.02).
    MVVector2 texelOffset{};
    if (iteration == 0)
        texelOffset = {static_cast<float>(1 / inputSize_.width), 0};
    else if (iteration % 2 == 1)
        texelOffset = {0, static_cast<float>(1 / outputSize_.height)};
    else
        texelOffset = {static_cast<float>(1 / outputSize_.width), 0};
    setObjectForKeyedSubscript(valueWithMVVector2(texelOffset), "texelOffset");
}

std::vector<std::size_t> MVSeparableImageProcessor::multiplyArray(const std::vector<std::size_t>& array, double value) {
    std::vector<std::size_t> multiplied;
    multiplied.reserve(array.size());
    // Rounds to the nearest whole number, halves upwards: 3 times 0.5 is 1.5 and gives 2.
    for (std::size_t element : array)
        multiplied.push_back(static_cast<std::size_t>(std::llround(static_cast<double>(element) * value)));
    return multiplied;
}
