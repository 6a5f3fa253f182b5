/*
 * Builds the full program and its rect drawer at construction, then chooses for each draw between
 * that drawer and one specialised by the current defines. Variants are made on demand from the
 * same two sources and take their textures and uniforms from the full drawer, so owners go on
 * setting state there only. Defines must be in place before drawingDrawer() is called.
 */
#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"

MVOneShotImageProcessor::MVOneShotImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                 std::shared_ptr<MVTexture> sourceTexture,
                                                 const UniformToTexture& auxiliaryTextures,
                                                 std::shared_ptr<MVTexture> output, const MVProgramFactory& factory)
    : MVOneShotBaseImageProcessor(
          MVRectDrawer::drawerWithProgram(factory.programWithSources(vertexSource, fragmentSource), sourceTexture),
          sourceTexture, auxiliaryTextures, std::move(output)) {
    // The factory is only borrowed for the length of the constructor, while variants are compiled
    // later, so they get a copy to own. Without a copy variants_ stays null and the full program
    // draws.
    if (auto copy = factory.copy())
        variants_ = std::make_shared<MVProgramVariants>(vertexSource, fragmentSource, std::move(copy));
}

MVOneShotImageProcessor::~MVOneShotImageProcessor() = default;

std::size_t MVOneShotImageProcessor::programVariantCount() const {
    return variants_ ? variants_->count() : 0;
}

std::shared_ptr<MVTextureDrawer> MVOneShotImageProcessor::drawingDrawer() {
    if (!specializesProgram_ || programDefines_.empty() || !variants_) return drawer();
    // Variants adopt their state from a rect drawer, so a drawer of another kind draws itself.
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    if (!primary) return drawer();
    return variants_->drawerWithDefines(programDefines_, *primary);
}

MVOneShotImageProcessor::MVOneShotImageProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                 std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                                 const MVProgramFactory& factory)
    : MVOneShotImageProcessor(vertexSource, fragmentSource, std::move(input), {}, std::move(output), factory) {}
