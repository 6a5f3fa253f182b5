/*
 * Keeps one recency list of drawers for each drawer kind, every entry over a program compiled from
 * the same sources with its own defines. A request turns the defines into a key, finds or builds
 * the drawer, then copies the primary drawer's textures, uniform values and render state onto it.
 * The copy runs on hits too, since the primary may have changed since the last draw. The returned
 * reference points into the list, so a caller that needs the drawer beyond later requests must
 * copy the pointer.
 */
#include "MVEngine/processors/framework/MVProgramVariants.h"

#include "MVEngine/drawers/MVQuadDrawer.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/drawers/MVSingleQuadDrawer.h"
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
    // Names A and B give the lines "#define A" and "#define B", in that order.
    for (const auto& name : defines) lines += "#define " + name + "\n";
    return MVShaderStorage::sourceWithLibrary(source, lines);
}

// Order counts: A, B and B, A are different keys and would compile two variants of the same
// meaning, hence the fixed order asked of callers. The newline after each name keeps AB, C apart
// from A, BC.
std::string MVProgramVariants::keyOfDefines(const std::vector<std::string>& defines) {
    std::string key;
    for (const auto& name : defines) key += name + "\n";
    return key;
}

namespace {

// The variant of `key` moved to the front of the list, made with `make` when there is none; the
// least recently used dropped past the capacity.
template <class Drawer, class Make>
const std::shared_ptr<Drawer>& variantOfKey(std::list<std::pair<std::string, std::shared_ptr<Drawer>>>& variants,
                                            const std::string& key, std::size_t capacity, const Make& make) {
    auto it = variants.begin();
    while (it != variants.end() && it->first != key) ++it;
    if (it != variants.end()) {
        // Relinks the node without copying it, so references to its drawer stay valid.
        variants.splice(variants.begin(), variants, it);
    } else {
        // make() is evaluated before the list changes, so a build that throws leaves the list as
        // it was.
        variants.emplace_front(key, make());
        // The list grows by one at a time, so one removal restores the bound: with a capacity of
        // 6, a seventh key drops the entry at the back.
        if (variants.size() > capacity) variants.pop_back();
    }
    return variants.front().second;
}

}  // namespace

const std::shared_ptr<MVRectDrawer>& MVProgramVariants::drawerWithDefines(const std::vector<std::string>& defines,
                                                                          const MVRectDrawer& primary) {
    const auto& textures = primary.singleRectDrawer()->uniformToTexture();
    const auto& variant = variantOfKey(variants_, keyOfDefines(defines), kCapacity, [&] {
        auto program = factory_->programWithSources(vertexSource_, fragmentSourceWithDefines(fragmentSource_, defines));
        // Runs on a miss only; at() throws when the primary has no source texture.
        return MVRectDrawer::drawerWithProgram(program, textures.at(kMVSourceTextureUniform));
    });
    adoptState(*variant, *variant->program(), textures, *primary.program(), primary);
    return variant;
}

const std::shared_ptr<MVQuadDrawer>& MVProgramVariants::quadDrawerWithDefines(const std::vector<std::string>& defines,
                                                                              const MVQuadDrawer& primary) {
    const auto& textures = primary.singleQuadDrawer()->uniformToTexture();
    // Quad variants fill a list of their own with the same capacity, so they never push out rect
    // variants.
    const auto& variant = variantOfKey(quadVariants_, keyOfDefines(defines), kCapacity, [&] {
        auto program = factory_->programWithSources(vertexSource_, fragmentSourceWithDefines(fragmentSource_, defines));
        return MVQuadDrawer::drawerWithProgram(program, textures.at(kMVSourceTextureUniform));
    });
    adoptState(*variant, *variant->program(), textures, *primary.program(), primary);
    return variant;
}

void MVProgramVariants::adoptState(MVTextureDrawer& variant, const MVProgram& program,
                                   const std::map<std::string, std::shared_ptr<MVTexture>>& textures,
                                   const MVProgram& primaryProgram, const MVTextureDrawer& primary) {
    // An auxiliary sampler read only by a left-out stage is absent from the variant's program, so
    // its texture is skipped.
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
    for (const auto& [name, value] : primaryProgram.uniformValues()) {
        if (ownUniforms.count(name) || textures.count(name) || !program.containsUniform(name)) continue;
        // A value the variant already holds is not set again, so repeated draws with unchanged
        // parameters cost only the comparison.
        auto current = adopted.find(name);
        if (current != adopted.end() && current->second == value) continue;
        variant.setUniform(name, value);
    }
    variant.setRenderState(primary.renderState());
}
