#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVTiltShiftFsh.h"
#include "MVEngine/processors/filters/MVPyramidProcessor.h"
#include "MVEngine/processors/filters/MVSmoothPyramidProcessor.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVVector.h"

namespace {

std::shared_ptr<MVTexture> openUserMask() {
    auto mask = MVTexture::byteRedTextureWithSize({1, 1});
    mask->clearWithColor({1, 1, 1, 1});
    return mask;
}

std::shared_ptr<MVTexture> checkedUserMask(std::shared_ptr<MVTexture> mask) {
    MVParameterAssert(mask != nullptr, "A tilt-shift needs a user mask");
    return mask;
}

const char* const kSmoothTextureNames[] = {"fineTexture", "mediumTexture", "coarseTexture", "veryCoarseTexture"};

}  // namespace

cv::Size2d MVTiltShiftProcessor::dualMaskSizeForOutputSize(cv::Size2d outputSize) {
    return {std::max(std::round(outputSize.width / 4), 1.0), std::max(std::round(outputSize.height / 4), 1.0)};
}

std::shared_ptr<MVTexture> MVTiltShiftProcessor::createDualMaskTextureWithOutput(
    const std::shared_ptr<MVTexture>& output) {
    return MVTexture::byteRedTextureWithSize(dualMaskSizeForOutputSize(output->size()));
}

MVTiltShiftProcessor::MVTiltShiftProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVTiltShiftProcessor(std::move(input), openUserMask(), std::move(output)) {
    openUserMask_ = auxiliaryTextures().at(MVTiltShiftFsh::userMaskTexture());
}

MVTiltShiftProcessor::MVTiltShiftProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                           std::shared_ptr<MVTexture> output)
    : MVDualMaskEffectProcessor(MVPassthroughShaderVsh::source(), MVTiltShiftFsh::source(), std::move(input),
                                {{MVTiltShiftFsh::userMaskTexture(), checkedUserMask(std::move(mask))}}, output,
                                dualMaskSizeForOutputSize(output->size()), kDualMaskScaleFactor,
                                *MVGPUImageProcessor::programFactory()) {
    resetInputModel();
}

void MVTiltShiftProcessor::writeIntensity() {
    setObjectForKeyedSubscript(pf::Value(intensity()), MVTiltShiftFsh::intensity());
}

void MVTiltShiftProcessor::applyInvertMask() {
    dualMaskProcessor()->setInvert(invertMask());
    setNeedsDualMaskUpdate();
}

MVTiltShiftProcessor::Textures MVTiltShiftProcessor::outputsForTextures(const Textures& levels, std::size_t index) {
    Textures outputs;
    for (std::size_t k = index; k-- > 0;) outputs.push_back(MVTexture::textureWithPropertiesOf(*levels[k]));
    return outputs;
}

std::shared_ptr<MVTexture> MVTiltShiftProcessor::upsampleWithOutputs(const Textures& levels, std::size_t index) const {
    Textures outputs = outputsForTextures(levels, index);
    MVSmoothPyramidProcessor(levels[index], outputs).process();
    return outputs.back();
}

MVTiltShiftProcessor::Textures MVTiltShiftProcessor::createSmoothTextures(
    const std::shared_ptr<MVTexture>& input) const {
    const Textures levels = MVPyramidProcessor::levelsForInput(input);
    MVPyramidProcessor(input, levels).process();
    const std::size_t n = levels.size();
    Textures results;
    for (std::size_t i = 1; i <= 4; ++i) {
        // Level j (1-based) is min(i, n - 1) + 1; its index is one less.
        const std::size_t index = std::min(i, n - 1);
        results.push_back(index == 0 ? levels[0] : upsampleWithOutputs(levels, index));
    }
    return results;
}

void MVTiltShiftProcessor::updateSmoothTexturesIfNecessary() {
    const std::string generation = inputTexture()->generationID();
    const bool allBound = std::all_of(std::begin(kSmoothTextureNames), std::end(kSmoothTextureNames),
                                      [&](const char* name) { return auxiliaryTextures().contains(name); });
    if (allBound && generation == smoothTextureGenerationID_) return;
    smoothTextureGenerationID_ = generation;
    const Textures smooth = createSmoothTextures(inputTexture());
    for (std::size_t i = 0; i < smooth.size(); ++i) setAuxiliaryTexture(smooth[i], kSmoothTextureNames[i]);
    updateSmoothAtlas(smooth);
}

void MVTiltShiftProcessor::updateSmoothAtlas(const Textures& smooth) {
    const cv::Size2d tile = smooth.front()->size();
    const bool sameTiles = std::all_of(smooth.begin(), smooth.end(), [&](const std::shared_ptr<MVTexture>& texture) {
        return texture->size() == tile && texture->pixelFormat() == smooth.front()->pixelFormat();
    });
    if (!sameTiles) {
        smoothAtlas_.reset();
        return;
    }
    const cv::Size2d atlasSize(2 * tile.width, 2 * tile.height);
    if (!smoothAtlas_ || smoothAtlas_->size() != atlasSize ||
        smoothAtlas_->pixelFormat() != smooth.front()->pixelFormat())
        smoothAtlas_ = MVTexture::textureWithSize(atlasSize, smooth.front()->pixelFormat(), true);
    auto pool = MVFboPool::currentPool();
    MVAssert(pool, "Processing needs a current GL context");
    const auto fbo = pool->fboWithTexture(smoothAtlas_);
    for (std::size_t i = 0; i < smooth.size(); ++i) {
        const std::shared_ptr<MVTexture>& copy = smooth[i];
        if (!atlasCopier_)
            atlasCopier_ = MVRectDrawer::drawerWithSourceTexture(copy);
        else
            atlasCopier_->setSourceTexture(copy);
        const cv::Rect2d target(double(i % 2) * tile.width, double(i / 2) * tile.height, tile.width, tile.height);
        // Texel for texel.
        copy->executeAndPreserveParameters([&] {
            copy->setMagFilterInterpolation(MVTextureInterpolationNearest);
            copy->setMinFilterInterpolation(MVTextureInterpolationNearest);
            atlasCopier_->drawRect(target, fbo, cv::Rect2d(cv::Point2d(), tile));
        });
    }
}

std::shared_ptr<MVTextureDrawer> MVTiltShiftProcessor::drawingDrawer() {
    std::shared_ptr<MVTextureDrawer> drawing = MVDualMaskEffectProcessor::drawingDrawer();
    if (drawing == drawer() || !smoothAtlas_) return drawing;
    const auto variant = std::dynamic_pointer_cast<MVRectDrawer>(drawing);
    if (!variant || !variant->program()->containsUniform(MVTiltShiftFsh::smoothAtlas())) return drawing;
    variant->setAuxiliaryTexture(smoothAtlas_, MVTiltShiftFsh::smoothAtlas());
    const cv::Size2d tile(smoothAtlas_->size().width / 2, smoothAtlas_->size().height / 2);
    variant->setUniform(MVTiltShiftFsh::smoothTileSize(),
                        valueWithMVVector2(MVVector2{static_cast<float>(tile.width), static_cast<float>(tile.height)}));
    return drawing;
}

void MVTiltShiftProcessor::preprocess() {
    MVDualMaskEffectProcessor::preprocess();
    updateSmoothTexturesIfNecessary();
    renderDualMaskIfNeeded();
    const auto mask = auxiliaryTextures().find(MVTiltShiftFsh::userMaskTexture());
    const bool open = openUserMask_ && mask != auxiliaryTextures().end() && mask->second == openUserMask_;
    std::vector<std::string> defines;
    if (open) defines.emplace_back("MV_NO_USER_MASK");
    if (smoothAtlas_) defines.emplace_back("MV_SMOOTH_ATLAS");
    setProgramDefines(std::move(defines));
}
