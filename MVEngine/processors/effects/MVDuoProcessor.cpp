#include "MVEngine/processors/effects/MVDuoProcessor.h"

#include <cmath>
#include <string>
#include <vector>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVDuoFsh.h"
#include "MVKit/MVAssert.h"

cv::Size2d MVDuoProcessor::dualMaskSizeForOutputSize(cv::Size2d outputSize) {
    return {std::ceil(outputSize.width / 2), std::ceil(outputSize.height / 2)};
}

MVDuoProcessor::MVDuoProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                               const MVProgramFactory& factory)
    : MVDualMaskEffectProcessor(MVPassthroughShaderVsh::source(), MVDuoFsh::source(), std::move(input), {}, output,
                                dualMaskSizeForOutputSize(output->size()), kDualMaskScaleFactor, factory) {
    resetInputModel();
    setNeedsDualMaskUpdate();
}

void MVDuoProcessor::writeColor(const char* name, MVVector4 color) {
    setObjectForKeyedSubscript(valueWithMVVector4(color), name);
}

void MVDuoProcessor::writeOpacity() {
    setObjectForKeyedSubscript(pf::Value(opacity()), MVDuoFsh::opacity());
}

void MVDuoProcessor::setBlendMode(std::uint64_t blendMode) {
    MVParameterAssert(blendMode <= kMaxBlendMode, "Blend mode %llu is not one of the engine's blend modes",
                      static_cast<unsigned long long>(blendMode));
    changeValue("blendMode", [&] {
        blendMode_ = blendMode;
        setObjectForKeyedSubscript(pf::Value(static_cast<double>(blendMode)), MVDuoFsh::blendMode());
    });
}

void MVDuoProcessor::preprocess() {
    MVDualMaskEffectProcessor::preprocess();
    // A drag's frame computes the mask where it draws when it can; other draws render it.
    std::vector<std::string> defines = renderDualMaskOrComputeItInShader();
    // The blend mode as a constant of the program: one mode's formula per pixel instead of all of
    // them, of which the uniform picks one.
    defines.push_back("MV_BLEND_MODE " + std::to_string(blendMode_) + ".0");
    setProgramDefines(std::move(defines));
}
