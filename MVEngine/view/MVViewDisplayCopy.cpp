// MVView's reduced display copy: the chain of smoothed halvings a zoomed-out canvas shows, kept
// up to date around declared changes inside the frames, or redrawn whole on the GPU queue while
// the copy drawn last goes on showing.

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVHalvingPyramidFsh.h"
#include "MVEngine/processors/filters/MVPyramidProcessor.h"
#include "MVEngine/processors/filters/MVPyramidProcessorVsh.h"
#include "MVEngine/processors/filters/MVSmoothPyramidFsh.h"
#include "MVEngine/view/MVView.h"
#include "MVEngine/view/MVViewReducedCopyRebuild.h"
#include "MVKit/MVLogger.h"

void MVView::ReducedCopy::addChangedRect(const cv::Rect2d& rect, const std::string& generationID) {
    for (cv::Rect2d& level : stale) level = level.empty() ? rect : (level | rect);
    accountedGenerationID = generationID;
}

bool MVView::ReducedCopy::updateFrom(const MVTexture& content, std::size_t levels) {
    const cv::Rect2d whole({0, 0}, content.size());
    const bool unaccounted = accountedGenerationID != content.generationID();
    accountedGenerationID = content.generationID();
    levels = std::min(levels, stale.size());
    // The levels are drawn in a chain: each around all that changed in any of them.
    cv::Rect2d changed;
    for (std::size_t level = 0; level < levels; ++level) {
        const cv::Rect2d rect = unaccounted ? whole : stale[level];
        if (!rect.empty()) changed = changed.empty() ? rect : (changed | rect);
        stale[level] = {};
    }
    // The levels not drawn now have missed the unaccounted change as well.
    if (unaccounted)
        for (std::size_t level = levels; level < stale.size(); ++level) stale[level] = whole;
    if (changed.empty()) return false;
    processor->processInInputRect(changed, levels);
    return unaccounted;
}

std::shared_ptr<MVTexture> MVView::displayTextureForTexture(const std::shared_ptr<MVTexture>& texture,
                                                            cv::Rect2d* visible) {
    const double zoom = zoomScale();
    if (!(zoom < 1) || !(zoom > 0)) return texture;
    // Bilinear sampling below half a texel a pixel skips texels: fine patterns alias and shimmer
    // while the zoom changes. A chain of smoothed halvings of the texture (1 3 3 1 along each
    // axis) brings the level shown to between one and two texels a pixel.
    const auto shownLevel = static_cast<std::size_t>(std::floor(std::log2(1 / zoom)));
    if (shownLevel == 0) return texture;
    const bool sameLevels = !displayCopyLevels_.empty() &&
                            displayCopyLevels_[0]->pixelFormat() == texture->pixelFormat() &&
                            displayCopyContentSize_ == texture->size();
    const std::size_t levelCount = MVPyramidProcessor::levelSizesForInputSize(texture->size()).size();
    const std::size_t index = std::min(shownLevel, levelCount) - 1;
    // The copy drawn last, moved into its pixels; the content itself where that level was never
    // drawn.
    auto showLastCopy = [&]() -> std::shared_ptr<MVTexture> {
        if (!sameLevels || !displayCopyLevelsDrawn_[index]) return texture;
        const std::shared_ptr<MVTexture>& copy = displayCopyLevels_[index];
        const double sx = copy->size().width / texture->size().width, sy = copy->size().height / texture->size().height;
        *visible = {visible->x * sx, visible->y * sy, visible->width * sx, visible->height * sy};
        return copy;
    };
    if (displayCopyRebuild_) {
        // The copy drawn last shows until the queue's is complete.
        if (displayCopyRebuild_->content() == texture) return showLastCopy();
        // Another texture is shown now: that redraw is of no use.
        displayCopyRebuild_.reset();
    }
    const bool sameSource = texture == displayCopySource_.lock() && sameLevels;
    const ReducedCopy& shownCopy = index == 0 ? displayCopyFirstLevel_ : displayCopyDeeperLevels_;
    const bool wholeChange = !sameSource || shownCopy.accountedGenerationID != texture->generationID();
    // A picture to show meanwhile: the same size, the level shown drawn.
    if (wholeChange && sameLevels && displayCopyLevelsDrawn_[index] && startReducedCopyRebuild(texture))
        return showLastCopy();
    // Content of another size than the copy's (an accepted collage, a crop): the content itself
    // shows until the queue has made and drawn levels of its size. Made here, a photo's levels
    // held the main thread for one or two frames' time while their memory was faulted in.
    if (!sameSource && !sameLevels && !displayCopyLevels_.empty() && startReducedCopyRebuild(texture)) return texture;
    if (!sameSource) {
        displayCopySource_ = texture;
        displayCopyContentSize_ = texture->size();
        // Only the GPU draws with the copy: a photo's levels with memory of the CPU took several
        // frames to make and clear on the main thread each time the photo changed.
        displayCopyLevels_ = MVPyramidProcessor::levelsForInput(texture, true);
        displayCopyLevelsDrawn_.assign(displayCopyLevels_.size(), false);
        makeDisplayCopyChains(texture);
    }
    ReducedCopy& shown = index == 0 ? displayCopyFirstLevel_ : displayCopyDeeperLevels_;
    // The halvings sample half-way between texels.
    texture->executeAndPreserveParameters([&] {
        texture->setMinFilterInterpolation(MVTextureInterpolationLinear);
        // The deeper copy's levels start at the second.
        if (shown.updateFrom(*texture, index == 0 ? 1 : index)) displayCopyDrawnInFull_ = true;
    });
    // The first level alone, or the deeper ones down to the one shown.
    for (std::size_t level = index == 0 ? 0 : 1; level <= index; ++level) displayCopyLevelsDrawn_[level] = true;
    const std::shared_ptr<MVTexture>& copy = displayCopyLevels_[index];
    const double sx = copy->size().width / texture->size().width, sy = copy->size().height / texture->size().height;
    *visible = {visible->x * sx, visible->y * sy, visible->width * sx, visible->height * sy};
    return copy;
}

void MVView::makeDisplayCopyChains(const std::shared_ptr<MVTexture>& texture) {
    // Each level is shown smoothly.
    for (const auto& level : displayCopyLevels_) level->setMinFilterInterpolation(MVTextureInterpolationLinear);
    const cv::Size2d size = texture->size();
    auto pyramid = [&](const std::string& fragmentSource, double step, MVPyramidProcessor::Textures levels) {
        ReducedCopy copy;
        copy.stale.assign(levels.size(), cv::Rect2d({0, 0}, size));
        copy.processor = std::make_shared<MVPyramidProcessor>(MVPyramidProcessorVsh::source(), fragmentSource, texture,
                                                              std::move(levels));
        copy.processor->setObjectForKeyedSubscript(
            valueWithMVVector2({static_cast<float>(step / size.width), static_cast<float>(step / size.height)}),
            MVHalvingPyramidFsh::texelStep());
        return copy;
    };
    displayCopyDeeperLevels_ = {};
    displayCopyFirstLevel_ = pyramid(MVHalvingPyramidFsh::source(), 1, {displayCopyLevels_[0]});
    // The second level straight from the content: two halvings weigh the six texels around a
    // pixel that covers four 1 3 4 4 3 1 along each axis, which three bilinear taps 1.75 texels
    // apart weighed 1 2 1 take exactly. Each deeper level from the one before: its source texels
    // are four texels wide or more, so the taps stay within the two on either side of the
    // centre and weigh them equally, as the halvings there do.
    if (displayCopyLevels_.size() > 1)
        displayCopyDeeperLevels_ =
            pyramid(MVSmoothPyramidFsh::source(), 1.75, {displayCopyLevels_.begin() + 1, displayCopyLevels_.end()});
}

bool MVView::startReducedCopyRebuild(const std::shared_ptr<MVTexture>& texture) {
    if (!rebuildsReducedCopyOnGPUQueue_ || displayCopyRebuildFailed_) return false;
    auto queue = MVGPUQueue::injectedQueueForCurrentSharegroup();
    if (!queue) return false;
    std::weak_ptr<MVView> weakSelf = self();
    displayCopyRebuild_ = MVViewReducedCopyRebuild::start(
        texture, MVPyramidProcessor::levelSizesForInputSize(texture->size()), *queue, [weakSelf] {
            if (auto view = weakSelf.lock()) view->finishReducedCopyRebuild();
        });
    return true;
}

void MVView::finishReducedCopyRebuild() {
    if (!displayCopyRebuild_ || !displayCopyRebuild_->isFinished() || !context_) return;
    const std::shared_ptr<MVViewReducedCopyRebuild> rebuild = std::move(displayCopyRebuild_);
    auto levels = rebuild->takeLevels();
    if (!levels) {
        // The frames draw the copy themselves from now on; the photo shows either way.
        MVLogError("%s", levels.error().debugDescription().c_str());
        displayCopyRebuildFailed_ = true;
        requestRedraw();
        return;
    }
    auto previous = MVGLContext::currentContext();
    if (previous != context_) MVGLContext::setCurrentContext(context_);
    const std::shared_ptr<MVTexture>& texture = rebuild->content();
    displayCopySource_ = texture;
    displayCopyContentSize_ = texture->size();
    displayCopyLevels_ = std::move(levels).value();
    displayCopyLevelsDrawn_.assign(displayCopyLevels_.size(), true);
    makeDisplayCopyChains(texture);
    // Every level is the content as the queue read it, and only what was declared since is stale.
    for (ReducedCopy* copy : {&displayCopyFirstLevel_, &displayCopyDeeperLevels_}) {
        copy->accountedGenerationID = rebuild->accountedGenerationID();
        for (cv::Rect2d& stale : copy->stale) stale = rebuild->changedRect();
    }
    if (previous != context_) MVGLContext::setCurrentContext(previous);
    requestRedraw();
}

void MVView::addChangedRectToRebuild(const cv::Rect2d& rect, const std::string& from) {
    if (displayCopyRebuild_ && displayCopyRebuild_->content() == contentTexture_)
        displayCopyRebuild_->addChangedRect(rect, from, contentTexture_->generationID());
}
