/*
 * Blurs the input outside a mask by mixing in smoother copies of it, and speeds up repeated screen
 * draws. Before a draw, preprocess brings the copies, their atlas and the dual mask up to date and
 * then picks the program defines from what exists. The drawing drawer takes the atlas from there,
 * so the defines and the atlas have to agree. Screen draws pass through a small state machine
 * keyed on geometry, contents and defines: the second equal draw in a row stores the sampled
 * layers in a float texture, and later equal draws read that texture while the masks are still
 * applied per frame.
 */
#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVTiltShiftFsh.h"
#include "MVEngine/processors/filters/MVPyramidProcessor.h"
#include "MVEngine/processors/filters/MVSmoothPyramidProcessor.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVVector.h"

namespace {

// A single texel is enough because textures are read at normalised coordinates: every point of the
// image lands on the same value, 1.
std::shared_ptr<MVTexture> openUserMask() {
    auto mask = MVTexture::byteRedTextureWithSize({1, 1});
    mask->clearWithColor({1, 1, 1, 1});
    return mask;
}

// Called inside the constructor's initialiser list, so a null mask is reported before the base
// class receives it.
std::shared_ptr<MVTexture> checkedUserMask(std::shared_ptr<MVTexture> mask) {
    MVParameterAssert(mask != nullptr, "A tilt-shift needs a user mask");
    return mask;
}

// The order matches the results of createSmoothTextures: entry i is bound under name i and also
// fills atlas tile i.
const char* const kSmoothTextureNames[] = {"fineTexture", "mediumTexture", "coarseTexture", "veryCoarseTexture"};
const char* const kDragLayersTransformName = "dragLayersTransform";
// The kept layers reach the medium copy: level 2 of 4, at most half the intensity's range.
constexpr double kDragLayersMaxIntensity = 0.5;

bool tiltShiftHasDefine(const std::vector<std::string>& defines, const char* name) {
    return std::find(defines.begin(), defines.end(), name) != defines.end();
}

}  // namespace

// A 1001 x 3 output gives 250.25 and 0.75, rounded to 250 x 1. The lower bound of 1 matters for a
// side of 1, where 0.25 would round to an empty texture.
cv::Size2d MVTiltShiftProcessor::dualMaskSizeForOutputSize(cv::Size2d outputSize) {
    return {std::max(std::round(outputSize.width / 4), 1.0), std::max(std::round(outputSize.height / 4), 1.0)};
}

std::shared_ptr<MVTexture> MVTiltShiftProcessor::createDualMaskTextureWithOutput(
    const std::shared_ptr<MVTexture>& output) {
    return MVTexture::byteRedTextureWithSize(dualMaskSizeForOutputSize(output->size()));
}

// The delegated constructor takes the new mask as a temporary, so the pointer is read back from
// the auxiliary textures afterwards. preprocess compares against it to tell this mask from one the
// caller supplied.
MVTiltShiftProcessor::MVTiltShiftProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVTiltShiftProcessor(std::move(input), openUserMask(), std::move(output)) {
    openUserMask_ = auxiliaryTextures().at(MVTiltShiftFsh::userMaskTexture());
}

// The output is copied into the base call, not moved, because its size is read in the same
// argument list and the order in which arguments are evaluated is not fixed.
MVTiltShiftProcessor::MVTiltShiftProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                           std::shared_ptr<MVTexture> output)
    : MVDualMaskEffectProcessor(MVPassthroughShaderVsh::source(), MVTiltShiftFsh::source(), std::move(input),
                                {{MVTiltShiftFsh::userMaskTexture(), checkedUserMask(std::move(mask))}}, output,
                                dualMaskSizeForOutputSize(output->size()), kDualMaskScaleFactor,
                                *MVGPUImageProcessor::programFactory()) {
    resetInputModel();
}

// The intensity is not part of DragLayersKey, so changing it within 0 to 0.5 keeps the stored
// layers; going above 0.5 drops them at the next draw.
void MVTiltShiftProcessor::writeIntensity() {
    setObjectForKeyedSubscript(pf::Value(intensity()), MVTiltShiftFsh::intensity());
}

// Only marks the mask as out of date; it is drawn again by renderDualMaskIfNeeded in the next
// preprocess.
void MVTiltShiftProcessor::applyInvertMask() {
    dualMaskProcessor()->setInvert(invertMask());
    setNeedsDualMaskUpdate();
}

MVTiltShiftProcessor::Textures MVTiltShiftProcessor::outputsForTextures(const Textures& levels, std::size_t index) {
    Textures outputs;
    // The test reads k before lowering it, so the unsigned counter stops at 0 without wrapping.
    // Index 3 gives textures like levels 2, 1 and 0; index 0 gives an empty list.
    for (std::size_t k = index; k-- > 0;) outputs.push_back(MVTexture::textureWithPropertiesOf(*levels[k]));
    return outputs;
}

// The index must be at least 1: with 0 there are no outputs, and back() on an empty vector is
// undefined. The last output has the size of level 0 and is the one kept.
std::shared_ptr<MVTexture> MVTiltShiftProcessor::upsampleWithOutputs(const Textures& levels, std::size_t index) const {
    Textures outputs = outputsForTextures(levels, index);
    MVSmoothPyramidProcessor(levels[index], outputs).process();
    return outputs.back();
}

MVTiltShiftProcessor::Textures MVTiltShiftProcessor::createSmoothTextures(
    const std::shared_ptr<MVTexture>& input) const {
    const Textures levels = MVPyramidProcessor::levelsForInput(input);
    MVPyramidProcessor(input, levels).process();
    // At least one level is required, since n - 1 is unsigned and would wrap for 0. Five levels
    // give the indices 1, 2, 3, 4; three levels give 1, 2, 2, 2, so a small image repeats its
    // smoothest copy.
    const std::size_t n = levels.size();
    Textures results;
    for (std::size_t i = 1; i <= 4; ++i) {
        // Level j (1-based) is min(i, n - 1) + 1; its index is one less.
        const std::size_t index = std::min(i, n - 1);
        // With a single level there is nothing to grow back, and the four results share that one
        // texture.
        results.push_back(index == 0 ? levels[0] : upsampleWithOutputs(levels, index));
    }
    return results;
}

void MVTiltShiftProcessor::updateSmoothTexturesIfNecessary() {
    const std::string generation = inputTexture()->generationID();
    const bool allBound = std::all_of(std::begin(kSmoothTextureNames), std::end(kSmoothTextureNames),
                                      [&](const char* name) { return auxiliaryTextures().contains(name); });
    // Both tests are needed: the generation catches new input content, and the binding test
    // catches a copy that was removed or not yet made while the generation stayed the same.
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
    // One tile size describes the whole atlas, so copies that differ cannot share it. Without an
    // atlas, preprocess leaves out MV_SMOOTH_ATLAS and the four separate textures are read.
    if (!sameTiles) {
        smoothAtlas_.reset();
        return;
    }
    const cv::Size2d atlasSize(2 * tile.width, 2 * tile.height);
    // An atlas of fitting size and format is drawn over in place. Its pointer then stays the same
    // while its content changes, which is why the drag key also holds its generation.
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
        // Tiles run left to right, then down. With 500 x 375 copies, copy 1 goes to (500, 0), copy
        // 2 to (0, 375) and copy 3 to (500, 375).
        const cv::Rect2d target(double(i % 2) * tile.width, double(i / 2) * tile.height, tile.width, tile.height);
        // Texel for texel.
        copy->executeAndPreserveParameters([&] {
            // Nearest filtering keeps a small rounding error in the coordinates from blending
            // neighbouring texels.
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
    // The program is asked for the uniform because a variant built without the atlas has nowhere
    // to put the texture or the tile size.
    if (!variant || !variant->program()->containsUniform(MVTiltShiftFsh::smoothAtlas())) return drawing;
    variant->setAuxiliaryTexture(smoothAtlas_, MVTiltShiftFsh::smoothAtlas());
    const cv::Size2d tile(smoothAtlas_->size().width / 2, smoothAtlas_->size().height / 2);
    variant->setUniform(MVTiltShiftFsh::smoothTileSize(),
                        valueWithMVVector2(MVVector2{static_cast<float>(tile.width), static_cast<float>(tile.height)}));
    return drawing;
}

void MVTiltShiftProcessor::preprocess() {
    MVDualMaskEffectProcessor::preprocess();
    // The copies come before the defines are chosen, since this call may create or drop the atlas
    // that decides MV_SMOOTH_ATLAS.
    updateSmoothTexturesIfNecessary();
    renderDualMaskIfNeeded();
    const auto mask = auxiliaryTextures().find(MVTiltShiftFsh::userMaskTexture());
    // Compared by pointer, not by content: a caller's mask that happens to be 1 everywhere is
    // still sampled. With the constructor that takes a mask, openUserMask_ is null and this is
    // false.
    const bool open = openUserMask_ && mask != auxiliaryTextures().end() && mask->second == openUserMask_;
    std::vector<std::string> defines;
    if (open) defines.emplace_back("MV_NO_USER_MASK");
    if (smoothAtlas_) defines.emplace_back("MV_SMOOTH_ATLAS");
    setProgramDefines(std::move(defines));
}

// Gives the identity of a draw whose layers may be kept, or none if it does not qualify. Neither
// mask is in the key, because the layers hold only colours and the masks are read again in each
// frame. The negated comparison also turns away an intensity that is not a number.
std::optional<MVTiltShiftProcessor::DragLayersKey> MVTiltShiftProcessor::dragLayersKeyForDraw(
    const RectDraw& draw) const {
    // Screen draws of the atlas variant alone, while the blur stays below the medium copy.
    if (draw.fbo || !specializesProgram() || !smoothAtlas_ || !(intensity() <= kDragLayersMaxIntensity))
        return std::nullopt;
    if (!tiltShiftHasDefine(programDefines(), "MV_SMOOTH_ATLAS")) return std::nullopt;
    if (!MVGLContext::currentContext()->canRenderToFloatTextures()) return std::nullopt;
    DragLayersKey key;
    key.framebufferSize = draw.framebufferSize;
    key.targetRect = draw.targetRect;
    key.sourceRect = draw.sourceRect;
    key.defines = programDefines();
    // The raw pointers are only compared and keep nothing alive. The generation beside each one
    // tells apart new content in the same texture.
    key.input = inputTexture().get();
    key.inputGeneration = inputTexture()->generationID();
    key.atlas = smoothAtlas_.get();
    key.atlasGeneration = smoothAtlas_->generationID();
    return key;
}

// Made on first use, so a processor that never repeats a screen draw does not build these
// variants. They work on their own copy of the program factory.
const std::shared_ptr<MVProgramVariants>& MVTiltShiftProcessor::dragLayersVariants() {
    if (!dragLayersVariants_)
        dragLayersVariants_ = std::make_shared<MVProgramVariants>(
            MVPassthroughShaderVsh::source(), MVTiltShiftFsh::source(), MVGPUImageProcessor::programFactory()->copy());
    return dragLayersVariants_;
}

// Serves both the pass that fills the layers and the frames that read them; the uniform test tells
// which of them needs the atlas.
std::shared_ptr<MVRectDrawer> MVTiltShiftProcessor::dragLayersDrawer(std::vector<std::string> defines,
                                                                     const MVRectDrawer& primary) {
    const auto& drawing = dragLayersVariants()->drawerWithDefines(defines, primary);
    // The frame reads the kept layers instead of the atlas.
    if (!drawing->program()->containsUniform(MVTiltShiftFsh::smoothAtlas())) return drawing;
    drawing->setAuxiliaryTexture(smoothAtlas_, MVTiltShiftFsh::smoothAtlas());
    const cv::Size2d tile(smoothAtlas_->size().width / 2, smoothAtlas_->size().height / 2);
    drawing->setUniform(MVTiltShiftFsh::smoothTileSize(),
                        valueWithMVVector2(MVVector2{static_cast<float>(tile.width), static_cast<float>(tile.height)}));
    return drawing;
}

// For keys A, A, A, B the first draw is ordinary, the second fills the layers and reads them, the
// third only reads them, and the fourth drops them and is ordinary again.
void MVTiltShiftProcessor::drawPartialOrScreenRect(const RectDraw& draw) {
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    std::optional<DragLayersKey> key;
    if (primary) key = dragLayersKeyForDraw(draw);
    if (!key) {
        // A draw that does not qualify also clears the last key, so two equal draws are needed
        // again before layers are stored.
        dragLayers_.reset();
        lastScreenDrawKey_.reset();
        MVDualMaskEffectProcessor::drawPartialOrScreenRect(draw);
        return;
    }
    if (dragLayers_ && !(dragLayers_->key == *key)) dragLayers_.reset();
    // A second screen draw in a row of the same layers: a drag of the mask has begun.
    if (!dragLayers_ && lastScreenDrawKey_ && *lastScreenDrawKey_ == *key) {
        const auto fill = dragLayersDrawer({"MV_SMOOTH_ATLAS", "MV_DRAG_LAYERS_FILL"}, *primary);
        dragLayers_ = DragLayers{*key, pixelCacheForDraw(*fill, draw, MVGLPixelFormat(MVGLPixelFormatRGBA32Float))};
    }
    // The key is moved only here, after the comparisons and the copy into the layers have used it.
    lastScreenDrawKey_ = std::move(key);
    if (dragLayers_)
        drawFromDragLayers(draw, *primary);
    else
        MVDualMaskEffectProcessor::drawPartialOrScreenRect(draw);
}

void MVTiltShiftProcessor::drawFromDragLayers(const RectDraw& draw, const MVRectDrawer& primary) {
    // Starting from the current defines keeps MV_NO_USER_MASK in step with the ordinary draw.
    std::vector<std::string> defines = programDefines();
    defines.emplace_back("MV_DRAG_LAYERS");
    const auto drawing = dragLayersDrawer(defines, primary);
    // The frame reads nothing of the input itself: the layers are its source.
    const auto& source = primary.singleRectDrawer()->uniformToTexture().at(kMVSourceTextureUniform);
    drawing->setSourceTexture(dragLayers_->texture);
    drawing->setUniform(kDragLayersTransformName,
                        valueWithMVVector4(framebufferTexelTransformForSize(draw.framebufferSize)));
    // The drawer places the source rectangle in its source texture: the input's rectangle scaled
    // to the layers' size gives every pixel the input's coordinates, where the masks are read.
    const cv::Size2d inputSize = source->size(), layersSize = dragLayers_->texture->size();
    // For a 4000 x 3000 input and 1000 x 750 layers both factors are 0.25: a source rectangle at
    // (400, 300) of 2000 x 1500 becomes (100, 75) of 500 x 375, the same fractions of its texture.
    const double sx = layersSize.width / inputSize.width, sy = layersSize.height / inputSize.height;
    const cv::Rect2d sourceRect(draw.sourceRect.x * sx, draw.sourceRect.y * sy, draw.sourceRect.width * sx,
                                draw.sourceRect.height * sy);
    drawing->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, sourceRect);
    // The variant keeps no hold on the layers once they are dropped.
    drawing->setSourceTexture(source);
}
