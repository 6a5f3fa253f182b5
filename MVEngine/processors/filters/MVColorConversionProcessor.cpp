/*
 * Runs one fragment shader whose "mode" uniform picks the conversion, and keeps the mode in a
 * field as well for reading back.
 */
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/processors/filters/MVColorConversionProcessorFsh.h"

MVColorConversionProcessor::MVColorConversionProcessor(std::shared_ptr<MVTexture> input,
                                                       std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVColorConversionProcessorFsh::source(),
                              std::move(input), std::move(output)) {}

// The field and the uniform change together inside one announced change of "mode", so neither is
// left behind.
void MVColorConversionProcessor::setMode(std::uint64_t mode) {
    changeValue("mode", [&] {
        mode_ = mode;
        setObjectForKeyedSubscript(pf::Value(mode), MVColorConversionProcessorFsh::mode());
    });
}
