#pragma once

#include <memory>
#include <string>

#include "MVEngine/processors/framework/MVOneShotBaseImageProcessor.h"

// The one-pass processor of a vertex and a fragment shader drawn with a rect drawer; the base of
// most effect processors. Its program comes from the given factory, which a subclass with a
// factory of its own passes on (the shared basic factory otherwise).
class MVOneShotImageProcessor : public MVOneShotBaseImageProcessor {
    PF_CLASS(MVOneShotImageProcessor, MVOneShotBaseImageProcessor)

public:
    // Auxiliary textures are checked against the program as each is attached.
    MVOneShotImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                            std::shared_ptr<MVTexture> sourceTexture, const UniformToTexture& auxiliaryTextures,
                            std::shared_ptr<MVTexture> output,
                            const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());
    MVOneShotImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                            std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                            const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

protected:
    // For subclasses that draw with a drawer of another kind over a program of their own.
    MVOneShotImageProcessor(std::shared_ptr<MVTextureDrawer> drawer, std::shared_ptr<MVTexture> sourceTexture,
                            const UniformToTexture& auxiliaryTextures, std::shared_ptr<MVTexture> output)
        : MVOneShotBaseImageProcessor(std::move(drawer), std::move(sourceTexture), auxiliaryTextures,
                                      std::move(output)) {}
};
