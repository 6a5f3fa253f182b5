#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"

MVOneShotImageProcessor::MVOneShotImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                 std::shared_ptr<MVTexture> sourceTexture,
                                                 const UniformToTexture& auxiliaryTextures,
                                                 std::shared_ptr<MVTexture> output, const MVProgramFactory& factory)
    : MVOneShotBaseImageProcessor(
          MVRectDrawer::drawerWithProgram(factory.programWithSources(vertexSource, fragmentSource), sourceTexture),
          sourceTexture, auxiliaryTextures, std::move(output)) {}

MVOneShotImageProcessor::MVOneShotImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                 std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                                 const MVProgramFactory& factory)
    : MVOneShotImageProcessor(vertexSource, fragmentSource, std::move(input), {}, std::move(output), factory) {}
