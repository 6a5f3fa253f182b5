/*
 * Draws the front photo over the back into an output texture or straight to the screen, and owns
 * the life of that front from asset request to removal. A load runs under a number; its callbacks
 * act only while that number and asset are current, and success builds new textures, then the
 * engine processors, then the quad, in that order because each step uses the one before. The quad
 * lives in the objects handler, and its scaled-down copy is what the engine processors aim at.
 * Each drawing pass first settles a pending reset of the output, then picks the plain copy, the
 * clone or the quad mixer from the stored asset and blend mode.
 */
#include "app/features/compose/QVMixerProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"
#include "MVEngine/processors/retouch/MVPatchProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/interaction/objects/QVMixerProcessorObjectsHandler.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVAssetLoading.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/graphics/Image.h"

// The objects handler must exist before the input model is reset: the default front asset is null,
// and storing null empties that handler through setQuad.
QVMixerProcessor::QVMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front,
                                   std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output,
                                   const std::shared_ptr<QVObjectInsertionRegionProvider>& insertionRegionProvider) {
    MVParameterAssert(back, "back");
    MVParameterAssert(insertionRegionProvider, "insertionRegionProvider");
    back_ = std::move(back);
    front_ = std::move(front);
    mask_ = std::move(mask);
    output_ = std::move(output);
    provider_ = insertionRegionProvider;
    objectsHandler_ = std::make_shared<QVMixerProcessorObjectsHandler>(insertionRegionProvider);
    // The handle ends with the processor; observers of "quad" hear of every change of the list.
    objectsObservation_ = objectsHandler_->observe("objects", pf::ObservingOptions::None,
                                                   [this](const pf::KeyValueChange& change) {
                                                       // A change is reported before and after it happens;
                                                       // only the second report is passed on, so observers
                                                       // of "quad" read the new list and hear of each
                                                       // change once.
                                                       if (!change.isPrior) announceQuadChange();
                                                   });
    createPassthroughProcessor();
    createOutputToScreenProcessor();
    resetInputModel();
}

// Cancels a load that is still running. Its blocks hold the processor weakly, so a report that
// arrives later finds nothing to act on.
QVMixerProcessor::~QVMixerProcessor() {
    if (imageRequestOperation_) imageRequestOperation_->cancel();
}

std::shared_ptr<QVProcessorObjectsHandler> QVMixerProcessor::objectsHandler() const {
    return objectsHandler_;
}

// The quad is computed from the handler's list and has no storage here, so the change block is
// empty: by the time this runs the list has already changed, and only the notification is needed.
void QVMixerProcessor::announceQuadChange() {
    changeValue("quad", [] {});
}

// ---- Engine processors ----

void QVMixerProcessor::createPassthroughProcessor() {
    passthroughProcessor_ = std::make_shared<MVPassthroughProcessor>(back_, output_);
}

void QVMixerProcessor::createOutputToScreenProcessor() {
    outputToScreenProcessor_ = std::make_shared<MVRectCopyProcessor>(output_, output_);
}

// The engine processor is bound to its textures when it is made, so a new front needs a new one.
// The input model of the previous one is carried over, and the values this class owns are then
// written over it.
void QVMixerProcessor::createMixerProcessor() {
    std::optional<pf::Dictionary> kept;
    if (mixerProcessor_) kept = mixerProcessor_->inputModel();
    mixerProcessor_ = std::make_shared<MVQuadMixerProcessor>(back_, front_, mask_, output_, MVMixerMaskModeFront);
    if (kept) mixerProcessor_->setInputModel(*kept);
    // The opacity may have been set before the first front came.
    mixerProcessor_->setFrontOpacity(frontOpacity());
    // Seamless is 11, one past the engine's modes 0 to 10, so it is never handed over. The mixer
    // keeps its earlier mode until setBlendMode leaves Seamless.
    if (blendMode_.value() != QVMixerBlendModeSeamless) mixerProcessor_->setBlendMode(blendMode_.value());
}

// Here the front is the source and the back the target. As with the quad mixer, settings of a
// previous clone are carried over before this class's own values are applied.
void QVMixerProcessor::createPatchProcessor() {
    std::optional<pf::Dictionary> kept;
    if (patchProcessor_) kept = patchProcessor_->inputModel();
    patchProcessor_ = std::make_shared<MVPatchProcessor>(std::vector<pf::Size>{kMovingWorkingSize, kRestingWorkingSize},
                                                         mask_, front_, back_, output_);
    if (kept) {
        patchProcessor_->setInputModel(*kept);
        // The carried-over source rectangle is in pixels of the old front. After a change from
        // 4000 × 3000 to 800 × 600 it would reach far outside the new texture, so it is set to the
        // whole new front.
        patchProcessor_->setSourceRect(MVRotatedRect::rect(pf::Rect::make(0, 0, front_->size().width,
                                                                           front_->size().height)));
    }
    patchProcessor_->setSourceOpacity(frontOpacity());
    // A new front starts at rest, which also selects the 256 × 256 working size.
    setFrontMoves(false);
}

// ---- Loading ----

void QVMixerProcessor::setImageRequestOperation(std::shared_ptr<QVImageRequestOperation> operation) {
    // Storing the same operation again must not cancel it. The load's own end clears the field
    // directly instead, because a finished request has nothing left to cancel.
    if (imageRequestOperation_ && imageRequestOperation_ != operation) imageRequestOperation_->cancel();
    imageRequestOperation_ = std::move(operation);
}

void QVMixerProcessor::setFrontAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress,
                                     CompletionBlock completion) {
    setImageRequestOperation(nullptr);
    if (!asset) {
        // A removal supersedes a running load too: nothing it reports may act any more.
        ++loadNumber_;
        assetBeingLoaded_ = nullptr;
        setFrontAsset(std::shared_ptr<pf::Object>());
        if (completion) completion(true, std::nullopt);
        return;
    }
    loadFrontAsset(asset, std::move(progress), std::move(completion));
}

void QVMixerProcessor::loadFrontAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress,
                                      CompletionBlock completion) {
    const auto* source = dynamic_cast<const QVAsset*>(asset.get());
    MVParameterAssert(source, "The front asset must be an asset");
    setImageRequestOperation(nullptr);
    // Number and asset are recorded before the request is made, so that a callback finds itself
    // current however early it comes. From here on an older load fails isCurrentLoad.
    const std::uint64_t load = ++loadNumber_;
    assetBeingLoaded_ = asset;
    isAssetLoaded_ = false;

    std::weak_ptr<QVMixerProcessor> weakSelf = std::static_pointer_cast<QVMixerProcessor>(shared_from_this());
    // The request's blocks hold the asset weakly: an asset may keep its requests (and so these
    // blocks) for as long as it lives. While the load is current, the processor holds the asset.
    std::weak_ptr<pf::Object> weakAsset = asset;
    auto operation = qv_loadDeviceCompliantAsset(
        *source,
        [weakSelf, load, weakAsset, completion](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata>) {
            auto self = weakSelf.lock();
            auto loaded = weakAsset.lock();
            if (self && loaded) self->loadSucceeded(load, loaded, image, completion);
        },
        [weakSelf, load, weakAsset, completion](const pf::Error& error) {
            auto self = weakSelf.lock();
            auto loaded = weakAsset.lock();
            if (self && loaded) self->loadFailed(load, loaded, error, completion);
        },
        [weakSelf, load, weakAsset, progress](double fraction) {
            auto self = weakSelf.lock();
            auto loaded = weakAsset.lock();
            if (self && loaded && progress && self->isCurrentLoad(load, loaded)) progress(fraction);
        });
    if (!operation) {
        // A missing request takes the ordinary failure path, so the completion runs before this
        // method returns and the previous front stays.
        loadFailed(load, asset, qv_errorWithCode(QVErrorCodeLoadingFailed, "The asset gave no image request"),
                   completion);
        return;
    }
    // Stored before it starts: if the request ends during start(), the callback clears the field,
    // and storing it afterwards would leave a finished request behind.
    setImageRequestOperation(operation);
    operation->start();
}

// The number alone tells loads apart when the same asset is requested twice; the asset check also
// fails once a load has ended, since both endings clear assetBeingLoaded_.
bool QVMixerProcessor::isCurrentLoad(std::uint64_t load, const std::shared_ptr<pf::Object>& asset) const {
    return load == loadNumber_ && assetBeingLoaded_ == asset;
}

void QVMixerProcessor::loadSucceeded(std::uint64_t load, const std::shared_ptr<pf::Object>& asset,
                                     const std::shared_ptr<pf::Image>& image, const CompletionBlock& completion) {
    // A superseded load ends silently here: its completion is not called, so callers must not
    // count on one completion for each request.
    if (!isCurrentLoad(load, asset)) return;
    // One unreadable photo must not end the application: it fails the load like any other error.
    if (!image || std::min(image->pixelWidth(), image->pixelHeight()) == 0) {
        MVLogError("Mixer: the front photo has no pixels; keeping the current front");
        loadFailed(load, asset, qv_errorWithCode(QVErrorCodeImageDecodingFailed, "The photo has no pixels"),
                   completion);
        return;
    }

    // Two full-size fronts never coexist.
    front_ = nullptr;
    mask_ = nullptr;
    front_ = MVTexture::textureWithUIImage(image);
    mask_ = MVTexture::byteRedTextureWithSize(front_->size());
    // Until the screen paints it, the whole front shows.
    mask_->clearWithColor(MVVector4{1, 1, 1, 1});

    // Read before the new asset is stored, since afterwards frontAsset_ is set in any case and
    // could no longer tell a replacement from a first front.
    const std::shared_ptr<MVQuad> previousQuad = quad();
    const bool hadFront = frontAsset_ != nullptr && previousQuad != nullptr;
    // With both textures in place this makes the engine processors. It must precede setQuad, which
    // pushes the target into whichever processors exist at that moment.
    setFrontAsset(asset);
    const double aspectRatio = front_->size().width / front_->size().height;
    // A replacement takes the old front's place, tilt and perspective; a first front, or one
    // without a quad to follow, gets the provider's initial place.
    setQuad(hadFront ? suitableQuadWithAspectRatio(aspectRatio, *previousQuad) : defaultQuad());

    // The load is closed before the completion runs, so a completion that starts another load does
    // not have its fields overwritten on return.
    imageRequestOperation_ = nullptr;
    assetBeingLoaded_ = nullptr;
    isAssetLoaded_ = true;
    if (completion) completion(true, std::nullopt);
}

void QVMixerProcessor::loadFailed(std::uint64_t load, const std::shared_ptr<pf::Object>& asset, const pf::Error& error,
                                  const CompletionBlock& completion) {
    if (!isCurrentLoad(load, asset)) return;
    imageRequestOperation_ = nullptr;
    assetBeingLoaded_ = nullptr;
    if (completion) completion(false, error);
}

// The textures decide the outcome, not the asset alone. An asset stored without a loaded front
// keeps its name in frontAsset_, while textures, processors and quad are cleared.
void QVMixerProcessor::setFrontAsset(std::shared_ptr<pf::Object> asset) {
    if (asset && !dynamic_cast<const QVAsset*>(asset.get())) {
        MVLogError("Mixer: the stored front is not an asset; ignored");
        return;
    }
    changeValue("frontAsset", [&] { frontAsset_ = std::move(asset); });
    if (frontAsset_ && front_ && mask_) {
        createMixerProcessor();
        createPatchProcessor();
        // The output may still show the previous front, and the clone does not repaint all of it,
        // so the next pass copies the back first.
        needsPassthroughProcessing_ = true;
        return;
    }
    mixerProcessor_ = nullptr;
    patchProcessor_ = nullptr;
    front_ = nullptr;
    mask_ = nullptr;
    setQuad(nullptr);
    // No reset is needed without a front, because such a pass copies the back anyway.
    needsPassthroughProcessing_ = false;
    isAssetLoaded_ = false;
}

// ---- Parameters ----

void QVMixerProcessor::setBlendMode(QVMixerBlendMode blendMode) {
    // Compared before the field changes. Choosing Seamless while it is already set asks for no
    // second reset.
    const bool intoSeamless =
        blendMode.value() == QVMixerBlendModeSeamless && blendMode_.value() != QVMixerBlendModeSeamless;
    changeValue("blendMode", [&] { blendMode_ = blendMode; });
    if (blendMode_.value() != QVMixerBlendModeSeamless) {
        if (mixerProcessor_) mixerProcessor_->setBlendMode(blendMode_.value());
    } else if (intoSeamless && frontAsset_) {
        // The clone rewrites only its rectangle: whatever the quad mixer drew beyond it (a quad bent
        // by its corners) must give way to the back first.
        needsPassthroughProcessing_ = true;
    }
}

void QVMixerProcessor::forwardFrontOpacity() {
    if (patchProcessor_) patchProcessor_->setSourceOpacity(frontOpacity());
    if (mixerProcessor_) mixerProcessor_->setFrontOpacity(frontOpacity());
}

std::shared_ptr<MVQuad> QVMixerProcessor::quad() const {
    const auto objects = objectsHandler_->objects();
    if (objects.empty()) return nullptr;
    return std::dynamic_pointer_cast<MVQuad>(objects.front());
}

// The quad has to be in the handler before the targets are updated, because renderQuad reads it
// from there. With null the handler is left empty and the targets are not touched.
void QVMixerProcessor::setQuad(std::shared_ptr<MVQuad> quad) {
    objectsHandler_->removeAllObjects();
    if (!quad) return;
    objectsHandler_->addObject(quad);
    updateFrontTargetRect();
}

std::shared_ptr<MVQuad> QVMixerProcessor::defaultQuad() const {
    if (!front_) return nullptr;
    return objectsHandler_->initialQuadForFrontTextureWithAspectRatio(front_->size().width / front_->size().height);
}

// Only the moving branch pushes the quad to the engine processors. During a drag it is therefore
// called with true after every step, not just at the start.
void QVMixerProcessor::setFrontMoves(bool frontMoves) {
    frontMoves_ = frontMoves;
    if (frontMoves) {
        updateFrontTargetRect();
        if (patchProcessor_) patchProcessor_->setWorkingSize(kMovingWorkingSize);
    } else if (patchProcessor_) {
        patchProcessor_->setWorkingSize(kRestingWorkingSize);
    }
}

// ---- Geometry ----

std::shared_ptr<MVQuad> QVMixerProcessor::renderQuad() const {
    // The provider is held weakly, so there is no render quad once its owner has let it go, just
    // as there is none without a front.
    auto highlighting = quad();
    auto provider = provider_.lock();
    if (!highlighting || !provider) return nullptr;
    return provider->recommendedRenderQuadForHighlightingQuad(highlighting);
}

std::shared_ptr<MVRotatedRect> QVMixerProcessor::rotatedRectFromQuad(const MVQuad& quad) {
    const pf::Point v0 = quad.v0(), v1 = quad.v1(), v2 = quad.v2();
    const double width = std::hypot(v1.x - v0.x, v1.y - v0.y);
    const double height = std::hypot(v2.x - v1.x, v2.y - v1.y);
    constexpr double twoPi = 2 * std::numbers::pi;
    // atan2 gives an angle in [-π, π], and negative ones gain a full turn: an edge pointing along
    // (0, -10) gives -π/2 and becomes 3π/2.
    double angle = std::atan2(static_cast<float>(v1.y - v0.y), static_cast<float>(v1.x - v0.x));
    angle = std::fmod(angle, twoPi);
    if (angle < 0) angle += twoPi;
    // A tiny negative angle such as -1e-20 rounds to exactly 2π when the turn is added; the clamp
    // keeps the result below 2π.
    angle = std::clamp(angle, 0.0, std::nextafter(twoPi, 0.0));
    return MVRotatedRect::rectWithCenter(quad.center(), pf::Size{width, height}, angle);
}

std::shared_ptr<MVRotatedRect> QVMixerProcessor::rotatedRectFromRenderQuad() const {
    auto render = renderQuad();
    return render ? rotatedRectFromQuad(*render) : nullptr;
}

double QVMixerProcessor::scaleFactor() const {
    auto highlighting = quad();
    if (!highlighting || !front_) return std::numeric_limits<double>::quiet_NaN();
    const pf::Point v0 = highlighting->v0(), v1 = highlighting->v1();
    // An edge 300 long for a front 1200 pixels wide gives 0.25 content pixels for each front
    // pixel.
    return std::hypot(v1.x - v0.x, v1.y - v0.y) / front_->size().width;
}

pf::Size QVMixerProcessor::frontSize() const {
    if (!front_) return pf::Size{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return pf::Size{front_->size().width, front_->size().height};
}

std::shared_ptr<MVQuad> QVMixerProcessor::suitableQuadWithAspectRatio(double aspectRatio, const MVQuad& quad) {
    const pf::Point v0 = quad.v0(), v1 = quad.v1(), v2 = quad.v2();
    const double oldAspectRatio = std::hypot(v0.x - v1.x, v0.y - v1.y) / std::hypot(v1.x - v2.x, v1.y - v2.y);
    // The unit square stands for the old quad, so sizes are relative to it. For an old quad of 200
    // × 100 and a new ratio of 0.5, r is 0.25 and the rectangle is 0.25 wide and 1 high, that is
    // 50 × 100. For a ratio of 1.5, r is 0.75 and the height 1.33, so the new quad is 200 × 133
    // and reaches beyond the old one.
    const double r = aspectRatio / oldAspectRatio;
    const double width = aspectRatio > 1 ? 1 : r;
    const double height = aspectRatio > 1 ? 1 / r : 1;
    const pf::Rect rect = pf::Rect::make(0.5 - width / 2, 0.5 - height / 2, width, height);
    return MVQuad::quadFromRect(rect, quad.copy());
}

// Both processors are updated whatever the blend mode, so a switch of mode finds the front in its
// present place. The mixer follows all four corners, the clone only a turned rectangle. Without a
// render quad the old targets stay.
void QVMixerProcessor::updateFrontTargetRect() {
    auto render = renderQuad();
    if (!render) return;
    if (mixerProcessor_) mixerProcessor_->setFrontQuad(render);
    if (patchProcessor_) patchProcessor_->setTargetRect(rotatedRectFromQuad(*render));
}

// ---- Processing ----

void QVMixerProcessor::preprocess() {
    MVImageProcessor::preprocess();
    // The flag is used up by one pass, whether that pass goes to the output or to the screen,
    // since the copy itself is made into the output.
    if (needsPassthroughProcessing_) {
        passthroughProcessor_->process();
        needsPassthroughProcessing_ = false;
    }
}

void QVMixerProcessor::process() {
    preprocess();
    if (!frontAsset_ || !mixerProcessor_) {
        passthroughProcessor_->process();
    } else if (blendMode_.value() == QVMixerBlendModeSeamless) {
        patchProcessor_->process();
    } else {
        mixerProcessor_->process();
    }
}

void QVMixerProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    preprocess();
    if (!frontAsset_ || !mixerProcessor_) {
        // The back alone: the output may still hold a removed front.
        passthroughProcessor_->processToFramebufferWithSize(size, outputRect);
    } else if (blendMode_.value() == QVMixerBlendModeSeamless && frontMoves_) {
        // A finger's frame: the back and the clone straight onto the screen at its resolution; the
        // output keeps the clone where it was at rest until the front comes to rest again.
        patchProcessor_->processToFramebufferWithSize(size, outputRect);
    } else if (blendMode_.value() == QVMixerBlendModeSeamless) {
        // The clone must be solved into the output first, because the copy to the screen reads
        // from there.
        patchProcessor_->process();
        outputToScreenProcessor_->processToFramebufferWithSize(size, outputRect);
    } else {
        mixerProcessor_->processToFramebufferWithSize(size, outputRect);
    }
}
