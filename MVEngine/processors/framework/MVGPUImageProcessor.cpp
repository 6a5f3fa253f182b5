/*
 * Runs the passes that a strategy hands out, drawing with one shared drawer. For each pass it
 * takes a placement from the strategy, puts copies in place of textures that are also the target,
 * lets a block draw, and reports the pass as ended before asking for the next. Subclasses can
 * override the drawing of a pass or supply a block of their own. Uniforms and auxiliary textures
 * are set on the drawer; a separate map keeps the original auxiliary textures, from which the
 * drawer is restored after a run that used copies.
 */
#include "MVEngine/processors/framework/MVGPUImageProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVBasicProgramFactory.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVEngine/processors/framework/MVProcessingStrategy.h"
#include "MVKit/MVAssert.h"

MVGPUImageProcessor::MVGPUImageProcessor(std::shared_ptr<MVTextureDrawer> drawer,
                                         std::shared_ptr<MVProcessingStrategy> strategy,
                                         const UniformToTexture& auxiliaryTextures)
    : drawer_(std::move(drawer)), strategy_(std::move(strategy)) {
    MVParameterAssert(drawer_);
    MVParameterAssert(strategy_);
    setAuxiliaryTextures(auxiliaryTextures);
}

void MVGPUImageProcessor::process() {
    preprocess();
    processWithPlacement([this](const std::shared_ptr<MVNextIterationPlacement>& placement) {
        // Taken from the placement, as this may be a working copy by now.
        drawer_->setSourceTexture(placement->sourceTexture());
        drawWithPlacement(placement);
    });
}

void MVGPUImageProcessor::drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) {
    cv::Size2d sourceSize = placement->sourceTexture()->size();
    cv::Size2d targetSize = placement->targetFbo()->size();
    drawingDrawer()->drawRect(cv::Rect2d(cv::Point2d(), targetSize), placement->targetFbo(),
                              cv::Rect2d(cv::Point2d(), sourceSize));
}

// The auxiliary textures swapped for working copies during one run, given back to the drawer when
// the run ends, however it ends.
struct MVGPUImageProcessor::RunGuard {
    MVGPUImageProcessor& processor;
    std::vector<std::string> substituted;
    ~RunGuard() {
        // Looks each name up again at the end, so a texture set during the run is the one
        // restored, not the one that was copied.
        for (const auto& name : substituted) {
            auto original = processor.auxiliaryTextures_.find(name);
            if (original != processor.auxiliaryTextures_.end())
                processor.drawer_->setAuxiliaryTexture(original->second, name);
        }
    }
};

void MVGPUImageProcessor::processWithPlacement(const PlacementBlock& block) {
    runWithPlacement(block, std::nullopt);
}

void MVGPUImageProcessor::processWithPlacement(const PlacementBlock& block, const cv::Rect2d& targetRegion) {
    runWithPlacement(block, targetRegion);
}

void MVGPUImageProcessor::runWithPlacement(const PlacementBlock& block, const std::optional<cv::Rect2d>& targetRegion) {
    // Declared before the strategy starts, so an exception from a later step still restores the
    // drawer.
    RunGuard run{*this, {}};
    // The strategy is read anew at every step: a pass may replace it.
    strategy_->processingWillBegin();
    while (strategy_->hasMoreIterations()) {
        std::shared_ptr<MVNextIterationPlacement> placement = strategy_->iterationStarted();
        separateSourcesFromTarget(placement, targetRegion, run);
        block(placement);
        strategy_->iterationEnded();
    }
}

// OpenGL leaves the result undefined when a pass samples the texels it is drawing into, so a
// source that is the target itself is replaced by a copy. The comparison is by object address, not
// by content.
void MVGPUImageProcessor::separateSourcesFromTarget(const std::shared_ptr<MVNextIterationPlacement>& placement,
                                                    const std::optional<cv::Rect2d>& targetRegion, RunGuard& run) {
    if (!placement || !placement->targetFbo()) return;
    if (targetRegion && !(targetRegion->width > 0 && targetRegion->height > 0)) return;
    const auto* target = dynamic_cast<const MVTexture*>(placement->targetFbo()->attachment().get());
    if (!target) return;
    for (const auto& [name, texture] : auxiliaryTextures_) {
        // An auxiliary texture is copied once per run, at the first pass that draws into it, and
        // later passes keep reading that snapshot. The main source is copied anew at every pass
        // that needs it.
        if (texture.get() != target ||
            std::find(run.substituted.begin(), run.substituted.end(), name) != run.substituted.end())
            continue;
        // The prefix keeps an auxiliary texture named "source" out of the slot that holds the main
        // source's copy.
        const auto& copy = workingCopy("auxiliary:" + name, texture);
        texture->cloneTo(copy);
        drawer_->setAuxiliaryTexture(copy, name);
        run.substituted.push_back(name);
    }
    const std::shared_ptr<MVTexture> source = placement->sourceTexture();
    if (!source || source.get() != target) return;
    const auto& copy = workingCopy("source", source);
    const int margin = samplingMargin();
    if (!targetRegion || margin < 0) {
        source->cloneTo(copy);
    } else {
        // Whole texels around the region, nearest-sampled, so that the copy holds them exactly.
        const cv::Rect2d bounds(cv::Point2d(), source->size());
        // With a margin of 2, a region from 10.5 to 14.5 becomes 8 to 17: floor(10.5) - 2 and
        // ceil(14.5) + 2, then cut to the source's bounds.
        const double left = std::floor(targetRegion->x) - margin, top = std::floor(targetRegion->y) - margin;
        const double right = std::ceil(targetRegion->x + targetRegion->width) + margin;
        const double bottom = std::ceil(targetRegion->y + targetRegion->height) + margin;
        const cv::Rect2d region = cv::Rect2d(left, top, right - left, bottom - top) & bounds;
        if (region.width > 0 && region.height > 0) {
            if (!regionCopier_)
                regionCopier_ = MVRectDrawer::drawerWithSourceTexture(source);
            else
                regionCopier_->setSourceTexture(source);
            auto pool = MVFboPool::currentPool();
            MVAssert(pool, "Processing needs a current GL context");
            source->executeAndPreserveParameters([&] {
                source->setMagFilterInterpolation(MVTextureInterpolationNearest);
                source->setMinFilterInterpolation(MVTextureInterpolationNearest);
                // The same rectangle on both sides keeps the texels at their own positions, so the
                // pass can sample the copy with unchanged coordinates. Outside the region the copy
                // may hold older pixels.
                regionCopier_->drawRect(region, pool->fboWithTexture(copy), region);
            });
        }
    }
    placement->setSourceTexture(copy);
}

// Keeps one texture per slot between runs and makes it again only when size, pixel format or
// highest mipmap level differ. The caller has to fill it: a reused copy still holds its earlier
// pixels.
const std::shared_ptr<MVTexture>& MVGPUImageProcessor::workingCopy(const std::string& slot,
                                                                   const std::shared_ptr<MVTexture>& original) {
    std::shared_ptr<MVTexture>& copy = workingTextures_[slot];
    if (!copy || copy->size() != original->size() || copy->pixelFormat() != original->pixelFormat() ||
        copy->maxMipmapLevel() != original->maxMipmapLevel())
        copy = MVTexture::textureWithPropertiesOf(*original);
    // Sampled in the original's place: sampled as the original is.
    if (copy->currentParameters().minFilterInterpolation != original->minFilterInterpolation() ||
        copy->currentParameters().magFilterInterpolation != original->magFilterInterpolation() ||
        copy->currentParameters().wrap != original->wrap())
        copy->setCurrentParameters(original->currentParameters());
    return copy;
}

void MVGPUImageProcessor::setObjectForKeyedSubscript(const pf::Value& value, const std::string& name) {
    drawer_->setUniform(name, value);
}

pf::Value MVGPUImageProcessor::objectForKeyedSubscript(const std::string& name) const {
    return drawer_->uniformForName(name);
}

void MVGPUImageProcessor::setAuxiliaryTextures(const UniformToTexture& textures) {
    // The search for the target and the restoring after a run go by this map, since the drawer may
    // hold a copy in the meantime.
    auxiliaryTextures_ = textures;
    for (const auto& [name, texture] : textures) drawer_->setAuxiliaryTexture(texture, name);
}

void MVGPUImageProcessor::setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) {
    auxiliaryTextures_[name] = texture;
    drawer_->setAuxiliaryTexture(texture, name);
}

const std::shared_ptr<MVProgramFactory>& MVGPUImageProcessor::programFactory() {
    // Made at the first call, once even if several threads call together, and shared by all
    // processors.
    static const std::shared_ptr<MVProgramFactory> factory = std::make_shared<MVBasicProgramFactory>();
    return factory;
}
