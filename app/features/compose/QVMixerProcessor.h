#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVQuad.h"
#include "MVKit/MVRotatedRect.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/features/compose/QVMixerBlendMode.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/Observation.h"

class MVPassthroughProcessor;
class MVPatchProcessor;
class MVQuadMixerProcessor;
class MVRectCopyProcessor;
class MVTexture;
class QVAsset;
class QVImageRequestOperation;
class QVMixerProcessorObjectsHandler;
class QVObjectInsertionRegionProvider;

namespace pf {
class Image;
}

// Lays a second photo, the front, over the edited photo, the back. The front sits in a quad of the
// output (the objects handler's only object, in content pixels; it is drawn into that quad scaled
// by 0.95 about its centre) and is combined with the back by one of eleven blend modes at an
// opacity (the engine's quad mixer), or cloned seamlessly (the patch processor, at 64 × 64 while
// the front moves and at 256 × 256 at rest; a screen pass while the front moves draws the back
// and the clone straight onto the screen and leaves the output alone). A one-channel mask of the
// front's own size hides parts of it; a new front's mask starts at full strength, so the whole
// front shows.
//
// Fronts come from assets, loaded one at a time through the device-compliant asset request. A
// newer load or a removal supersedes a running one: the running request is cancelled, and nothing
// a superseded load reports afterwards changes any state or reaches a completion. A load that
// fails, or delivers no usable image, reports a failure and keeps the previous front. The old
// front and mask are released before a new front's are made, and the output is reset to the back
// once per new front and once per change into Seamless (the clone rewrites only its own rectangle).
//
// "frontAsset" is an input-model key: stored state archives the asset by its identity (a library
// identifier, a file, a project), and setting it from an input model loads nothing.
//
// Main thread only, with the GL context that made it current.
class QVMixerProcessor : public MVImageProcessor, public MVScreenProcessing, public QVProcessorObjectInteraction {
    PF_CLASS(QVMixerProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("blendMode", kMVDeclaredBoundedKeys, "frontAsset", "quad")

public:
    using ProgressBlock = std::function<void(double)>;
    using CompletionBlock = std::function<void(bool success, const std::optional<pf::Error>& error)>;

    // The patch working sizes: while the front moves, and at rest.
    static constexpr pf::Size kMovingWorkingSize{64, 64};
    static constexpr pf::Size kRestingWorkingSize{256, 256};

    // The back and the provider must be given (parameter assertions on "back" and
    // "insertionRegionProvider"); the output must have the back's size. A front or mask given here
    // is dropped: a front exists only after a load.
    QVMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front, std::shared_ptr<MVTexture> mask,
                     std::shared_ptr<MVTexture> output,
                     const std::shared_ptr<QVObjectInsertionRegionProvider>& insertionRegionProvider);
    ~QVMixerProcessor() override;

    // Loads the asset (an object adopting QVAsset; a parameter assertion otherwise) as the new
    // front, or removes the front when it is null, which completes at once with success. Any
    // running load is cancelled first. Blocks run on the main queue.
    void setFrontAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress, CompletionBlock completion);
    void loadFrontAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress, CompletionBlock completion);
    void removeFrontAsset() { setFrontAsset(nullptr, nullptr, nullptr); }

    // The input-model key: stores the asset and, with a loaded front, remakes the engine
    // processors over it; without an asset or a front it clears every front field. Loads nothing.
    const std::shared_ptr<pf::Object>& frontAsset() const { return frontAsset_; }
    void setFrontAsset(std::shared_ptr<pf::Object> asset);
    std::shared_ptr<pf::Object> defaultFrontAsset() const { return nullptr; }

    const QVMixerBlendMode& blendMode() const { return blendMode_; }
    void setBlendMode(QVMixerBlendMode blendMode);
    QVMixerBlendMode defaultBlendMode() const { return QVMixerBlendMode(QVMixerBlendModeNormal); }

    PF_BOUNDED_PROPERTY(double, frontOpacity, FrontOpacity, 0.0, 1.0, 1.0, forwardFrontOpacity())

    // The front's highlighting quad, or none.
    std::shared_ptr<MVQuad> quad() const;
    // Empties the objects handler and adds the quad, when given, as its only object.
    void setQuad(std::shared_ptr<MVQuad> quad);
    // The objects handler's initial quad for the front's aspect ratio; none without a front.
    std::shared_ptr<MVQuad> defaultQuad() const;

    bool frontMoves() const { return frontMoves_; }
    // YES re-targets both engine processors and solves the clone at 64 × 64; NO returns to
    // 256 × 256.
    void setFrontMoves(bool frontMoves);

    // The quad the front is drawn into: the highlighting quad scaled by 0.95 about its centre.
    std::shared_ptr<MVQuad> renderQuad() const;
    // The clone's target: centred on the render quad, as wide as its v0-v1 edge and as high as its
    // v1-v2 edge, turned by the angle of v1 - v0 in [0, 2π).
    std::shared_ptr<MVRotatedRect> rotatedRectFromRenderQuad() const;
    static std::shared_ptr<MVRotatedRect> rotatedRectFromQuad(const MVQuad& quad);
    // The length of the quad's v0-v1 edge over the front's width.
    double scaleFactor() const;
    // The front's size, (NaN, NaN) without a front.
    pf::Size frontSize() const;
    // A quad for a photo of the aspect ratio that takes the place of `quad`: the rectangle of that
    // ratio centred in the old quad's unit square, full width for a landscape photo (ratio above 1)
    // and full height otherwise, mapped through the old quad's projective transform.
    static std::shared_ptr<MVQuad> suitableQuadWithAspectRatio(double aspectRatio, const MVQuad& quad);

    // Pushes the render quad into the quad mixer and its rotated rectangle into the clone.
    void updateFrontTargetRect();

    void preprocess() override;
    void process() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override;
    const std::shared_ptr<QVMixerProcessorObjectsHandler>& mixerObjectsHandler() const { return objectsHandler_; }
    std::shared_ptr<QVObjectInsertionRegionProvider> insertionRegionProvider() const { return provider_.lock(); }

    const std::shared_ptr<MVTexture>& backTexture() const { return back_; }
    const std::shared_ptr<MVTexture>& frontTexture() const { return front_; }
    const std::shared_ptr<MVTexture>& maskTexture() const { return mask_; }
    const std::shared_ptr<MVTexture>& outputTexture() const { return output_; }
    const std::shared_ptr<pf::Object>& assetBeingLoaded() const { return assetBeingLoaded_; }
    bool isAssetLoaded() const { return isAssetLoaded_; }
    const std::shared_ptr<QVImageRequestOperation>& imageRequestOperation() const { return imageRequestOperation_; }
    bool needsPassthroughProcessing() const { return needsPassthroughProcessing_; }
    const std::shared_ptr<MVPassthroughProcessor>& passthroughProcessor() const { return passthroughProcessor_; }
    const std::shared_ptr<MVQuadMixerProcessor>& mixerProcessor() const { return mixerProcessor_; }
    const std::shared_ptr<MVPatchProcessor>& patchProcessor() const { return patchProcessor_; }
    const std::shared_ptr<MVRectCopyProcessor>& outputToScreenProcessor() const { return outputToScreenProcessor_; }

protected:
    virtual void createPassthroughProcessor();
    virtual void createOutputToScreenProcessor();
    virtual void createMixerProcessor();
    virtual void createPatchProcessor();

private:
    // Storing another operation (or none) cancels the stored one first.
    void setImageRequestOperation(std::shared_ptr<QVImageRequestOperation> operation);
    // Whether a callback of the load numbered `load` for `asset` may still act.
    bool isCurrentLoad(std::uint64_t load, const std::shared_ptr<pf::Object>& asset) const;
    void loadSucceeded(std::uint64_t load, const std::shared_ptr<pf::Object>& asset,
                       const std::shared_ptr<pf::Image>& image, const CompletionBlock& completion);
    void loadFailed(std::uint64_t load, const std::shared_ptr<pf::Object>& asset, const pf::Error& error,
                    const CompletionBlock& completion);
    void forwardFrontOpacity();
    void announceQuadChange();

    std::shared_ptr<MVTexture> back_, front_, mask_, output_;
    std::weak_ptr<QVObjectInsertionRegionProvider> provider_;
    std::shared_ptr<QVMixerProcessorObjectsHandler> objectsHandler_;
    pf::Observation objectsObservation_;
    std::shared_ptr<pf::Object> frontAsset_;
    std::shared_ptr<pf::Object> assetBeingLoaded_;
    // Counts loads and removals; a callback acts only for the newest.
    std::uint64_t loadNumber_ = 0;
    bool isAssetLoaded_ = false;
    std::shared_ptr<QVImageRequestOperation> imageRequestOperation_;
    bool needsPassthroughProcessing_ = false;
    bool frontMoves_ = false;
    QVMixerBlendMode blendMode_{QVMixerBlendModeNormal};
    std::shared_ptr<MVPassthroughProcessor> passthroughProcessor_;
    std::shared_ptr<MVQuadMixerProcessor> mixerProcessor_;
    std::shared_ptr<MVPatchProcessor> patchProcessor_;
    std::shared_ptr<MVRectCopyProcessor> outputToScreenProcessor_;

    PF_DETAIL_MEMBER(blendMode) {
        d.field("blendMode", &pfSelf::blendMode, &pfSelf::setBlendMode)
            .property("defaultBlendMode", &pfSelf::defaultBlendMode);
    }
    PF_DETAIL_MEMBER(frontAsset) {
        d.field("frontAsset", &pfSelf::frontAsset,
                static_cast<void (pfSelf::*)(std::shared_ptr<pf::Object>)>(&pfSelf::setFrontAsset))
            .property("defaultFrontAsset", &pfSelf::defaultFrontAsset);
    }
    PF_DETAIL_MEMBER(quad) {
        d.property("quad", &pfSelf::quad, &pfSelf::setQuad).property("defaultQuad", &pfSelf::defaultQuad);
    }
};
