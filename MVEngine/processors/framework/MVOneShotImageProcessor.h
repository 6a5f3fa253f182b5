#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVOneShotBaseImageProcessor.h"

// The one-pass processor of a vertex and a fragment shader drawn with a rect drawer; the base of
// most effect processors. Its program comes from the given factory, which a subclass with a
// factory of its own passes on (the shared basic factory otherwise).
class MVProgramVariants;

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
    ~MVOneShotImageProcessor() override;

    // Whether draws use the program specialised to the current parameters (the default) or
    // always the full program, which computes every stage whatever its parameters.
    bool specializesProgram() const { return specializesProgram_; }
    void setSpecializesProgram(bool specializes) { specializesProgram_ = specializes; }
    // The defines of the variant the next draw uses; empty for the full program.
    const std::vector<std::string>& programDefines() const { return programDefines_; }
    // How many specialised variants the processor holds now (bounded).
    std::size_t programVariantCount() const;

protected:
    // A subclass names, in preprocess(), the stages its parameters leave out (each a define of the
    // fragment source, in a fixed order); the draws that follow use the variant compiled with them.
    // Ignored when the factory the processor was made with cannot be copied.
    void setProgramDefines(std::vector<std::string> defines) { programDefines_ = std::move(defines); }
    std::shared_ptr<MVTextureDrawer> drawingDrawer() override;

    // For subclasses that draw with a drawer of another kind over a program of their own.
    MVOneShotImageProcessor(std::shared_ptr<MVTextureDrawer> drawer, std::shared_ptr<MVTexture> sourceTexture,
                            const UniformToTexture& auxiliaryTextures, std::shared_ptr<MVTexture> output)
        : MVOneShotBaseImageProcessor(std::move(drawer), std::move(sourceTexture), auxiliaryTextures,
                                      std::move(output)) {}

private:
    std::shared_ptr<MVProgramVariants> variants_;
    std::vector<std::string> programDefines_;
    bool specializesProgram_ = true;
};
