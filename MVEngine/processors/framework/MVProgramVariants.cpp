#include "MVEngine/processors/framework/MVProgramVariants.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVShaderStorage.h"
#include "MVKit/MVAssert.h"

MVProgramVariants::MVProgramVariants(std::string vertexSource, std::string fragmentSource,
                                     std::shared_ptr<MVProgramFactory> factory)
    : vertexSource_(std::move(vertexSource)), fragmentSource_(std::move(fragmentSource)), factory_(std::move(factory)) {
    MVParameterAssert(factory_);
}

MVProgramVariants::~MVProgramVariants() = default;

std::string MVProgramVariants::fragmentSourceWithDefines(const std::string& source,
                                                         const std::vector<std::string>& defines) {
    std::string lines;
    for (const auto& name : defines) lines += "#define " + name + "\n";
    return MVShaderStorage::sourceWithLibrary(source, lines);
}

const std::shared_ptr<MVRectDrawer>& MVProgramVariants::drawerWithDefines(const std::vector<std::string>& defines,
                                                                          const MVRectDrawer& primary) {
    std::string key;
    for (const auto& name : defines) key += name + "\n";
    auto it = variants_.begin();
    while (it != variants_.end() && it->first != key) ++it;
    if (it != variants_.end()) {
        variants_.splice(variants_.begin(), variants_, it);
    } else {
        auto program = factory_->programWithSources(vertexSource_, fragmentSourceWithDefines(fragmentSource_, defines));
        const auto& textures = primary.singleRectDrawer()->uniformToTexture();
        variants_.emplace_front(key, MVRectDrawer::drawerWithProgram(program, textures.at(kMVSourceTextureUniform)));
        if (variants_.size() > kCapacity) variants_.pop_back();
    }
    adoptState(*variants_.front().second, primary);
    return variants_.front().second;
}

void MVProgramVariants::adoptState(MVRectDrawer& variant, const MVRectDrawer& primary) {
    const MVProgram& program = *variant.program();
    const auto& textures = primary.singleRectDrawer()->uniformToTexture();
    for (const auto& [name, texture] : textures) {
        if (name == kMVSourceTextureUniform)
            variant.setSourceTexture(texture);
        else if (program.containsUniform(name))
            variant.setAuxiliaryTexture(texture, name);
    }
    // The drawer sets its geometry uniforms itself on every draw; a uniform that the variant
    // compiled out has nothing to receive.
    const std::set<std::string> ownUniforms = variant.mandatoryUniforms();
    const auto& adopted = program.uniformValues();
    for (const auto& [name, value] : primary.program()->uniformValues()) {
        if (ownUniforms.count(name) || textures.count(name) || !program.containsUniform(name)) continue;
        auto current = adopted.find(name);
        if (current != adopted.end() && current->second == value) continue;
        variant.setUniform(name, value);
    }
    variant.setRenderState(primary.renderState());
}
