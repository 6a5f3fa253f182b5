#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core/types.hpp>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVQuad.h"
#include "platform/runtime/Observation.h"
#include "app/feature/screen/QVOutputOnlyProcessing.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/features/common/QVMaskOverlayDrawing.h"
#include "app/vg/control/QVVGObjectProvider.h"
#include "app/vg/objects/QVVGObjectEnums.h"

class MVMaskOverlayProcessor;
class MVTexture;
class QVVGBaseProcessor;
class QVVGControlObject;
class QVVGObject;
class QVVGObjectModificationModel;
class QVVGProcessorObjectsHandler;

// How a processing call renders: content resolution into the output, or a screen frame with a
// simple active object (or none), a complex one as a preview, or a complex one at full quality.
enum QVVGRenderMode : std::uint64_t {
    QVVGRenderModeContent = 0,
    QVVGRenderModeScreenSimple = 1,
    QVVGRenderModeScreenComplex = 2,
    QVVGRenderModeScreenComplexNoPreview = 3,
};

// The canvas geometry the processor needs for screen frames; the canvas view supplies it.
class QVVGVisibleContentRectProvider {
public:
    virtual ~QVVGVisibleContentRectProvider() = default;
    // Content pixels shown by the whole framebuffer.
    virtual cv::Rect2d visibleContentRect() const = 0;
    // Framebuffer pixels per view point.
    virtual double contentScaleFactor() const = 0;
    // Content pixels to view points.
    virtual pf::Point convertPointFromContentToView(pf::Point point) const = 0;
};

// Composites a fixed set of vector objects over the photo, inside the user's mask, with one global
// blend mode and opacity: into `output` at content resolution (`process`) and straight into the
// canvas framebuffer (screen processing). All objects but the active one (the last of the objects
// handler) are drawn on the CPU into a cache only when flagged: for `process` a cache at content
// resolution, for screen frames one of the framebuffer's size that covers the content rectangle
// the frame shows (redrawn as well when that rectangle changes). So an Add, a selection or an undo
// draws the inactive objects at screen size only; the content cache is drawn when a full-size
// result is asked for. The active one is drawn for the output at hand, and a layer mixer
// (QVVGBaseProcessor) composes photo, cache and active object in one pass. A complex active object is drawn once into a screen-size texture
// without shadow and stroke and only moved while it is dragged; one frame after a shadow, stroke
// or spacing change is drawn at full quality.
//
// Every object is drawn inside its render quad: its quad shrunk by `renderQuadInset` about its
// centre. The set of objects is fixed: a changed set means a new processor, made with the old one,
// which hands over its textures and mixers when it draws over the same textures at the same
// framebuffer size.
//
// Input model: "objectPermutation" (the drawing order as indices into the providers, the last the
// active object), "objectModificationModels" (appearance and place of each object, in provider
// order), "globalBlendMode", "globalOpacity". Stored values are checked where they are set: an
// order that is not a permutation of 0 … n−1, or models of another count or class, are refused
// with a logged error and the current state is kept.
//
// A mask colour, blend mode or opacity set before the first processing is kept and applied when
// the overlay and the mixers are made. Processing only draws (the caches it fills are its own), so
// a screen over it draws the canvas with the screen pass and renders the content-resolution output
// only when a full-size result is asked for; the mask overlay shows the output as last rendered.
// GL thread (the main thread in the feature screens) only.
class QVVGRenderProcessor : public MVImageProcessor,
                            public MVScreenProcessing,
                            public QVMaskOverlayDrawing,
                            public QVProcessorObjectInteraction,
                            public QVVGObjectsRerenderDelegate,
                            public QVOutputOnlyProcessing {
    PF_CLASS(QVVGRenderProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("objectPermutation", "objectModificationModels", kMVDeclaredKeys)

protected:
    struct Passkey {};

public:
    using Providers = std::vector<std::shared_ptr<QVVGControlObject>>;

    // Textures and providers present, both framebuffer sides above 0 (parameter assertions). The
    // previous processor, when given, hands over its textures and mixers (when they fit) and its
    // global blend mode and opacity.
    static std::shared_ptr<QVVGRenderProcessor> make(std::shared_ptr<MVTexture> back,
                                                     std::shared_ptr<MVTexture> backMask,
                                                     std::shared_ptr<MVTexture> output, Providers providers,
                                                     cv::Size2d framebufferSize,
                                                     const std::shared_ptr<QVVGRenderProcessor>& previous = nullptr) {
        return makeProcessor<QVVGRenderProcessor>(std::move(back), std::move(backMask), std::move(output),
                                                  std::move(providers), framebufferSize, previous);
    }
    QVVGRenderProcessor(Passkey, std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> backMask,
                        std::shared_ptr<MVTexture> output, Providers providers, cv::Size2d framebufferSize,
                        const std::shared_ptr<QVVGRenderProcessor>& previous);
    ~QVVGRenderProcessor() override;

    // --- Processing.
    void process() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;
    void drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) override;
    // The framework's setter, then every object is marked for re-rendering.
    void setInputModel(const pf::Dictionary& model) override;

    // --- Input model.
    std::vector<std::uint64_t> objectPermutation() const;
    void setObjectPermutation(const pf::Array& permutation);
    pf::Array defaultObjectPermutation() const;
    std::vector<std::shared_ptr<QVVGObjectModificationModel>> objectModificationModels() const;
    void setObjectModificationModels(const pf::Array& models);
    pf::Array defaultObjectModificationModels() const;
    QVVGObjectBlendMode globalBlendMode() const { return globalBlendMode_; }
    void setGlobalBlendMode(QVVGObjectBlendMode mode);
    QVVGObjectBlendMode defaultGlobalBlendMode() const { return QVVGObjectBlendMode(QVVGObjectBlendModeNormal); }
    MV_STORED_KEY(globalBlendMode)
    // Opacity of all the objects together over the photo.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, globalOpacity, GlobalOpacity, 0.0, 1.0, 1.0)

    // --- Mask overlay. Kept here and handed to the overlay processor when it is made.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    // Colour the mask is shown in over the picture.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector4, maskColor, MaskColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                                      (MVVector4{1, 0, 0, 0.5f}))
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    // The overlay's colour: no part of a stored step.
    MV_NOT_STORED(maskColor)

    // --- Objects.
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override;
    const std::shared_ptr<QVVGProcessorObjectsHandler>& vgObjectsHandler() const { return objectsHandler_; }
    const Providers& vgObjectProviders() const { return providers_; }
    std::shared_ptr<QVVGControlObject> activeObject() const;
    // Observable: announced whenever the handler's active object changes.
    std::shared_ptr<QVVGObject> activeVGObject() const;
    // The last entry of the permutation; npos without an active object.
    std::size_t indexOfActiveVGObject() const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void setNeedsRerendingAllObjects() override;
    void setNeedsRerendingActiveObject() override;
    void setNeedsRerendingInactiveObjects() override;
    bool rerenderActiveVGObject() const { return rerenderActive_; }
    // Whether either inactive cache waits to be redrawn.
    bool rerenderInactiveVGObjects() const { return rerenderInactiveContent_ || rerenderInactiveScreen_; }
    bool noPreviewRendering() const { return noPreviewRendering_; }
    void setNoPreviewRendering(bool value) { noPreviewRendering_ = value; }

    // --- Geometry.
    PF_BOUNDED_PROPERTY(double, renderQuadInset, RenderQuadInset, 0.1, 1.0, 0.95)
    // How far the quad is shrunk for rendering: no part of a stored step.
    MV_NOT_STORED(renderQuadInset)
    // The quad shrunk by `renderQuadInset` about its centre, and back; nothing when the corners are
    // not a valid quad.
    std::shared_ptr<MVQuad> renderQuadForInputQuad(const std::shared_ptr<const MVQuad>& quad) const;
    std::shared_ptr<MVQuad> inputQuadForRenderQuad(const std::shared_ptr<const MVQuad>& quad) const;
    std::shared_ptr<MVQuad> renderQuadForVGObject(const QVVGObject& object) const;

    cv::Size2d mvViewFramebufferSize() const { return framebufferSize_; }
    // Both sides above 0 (parameter assertion). After the set-up a new size makes a new screen
    // front and screen mixer (the mixer's input model carried over).
    void setMvViewFramebufferSize(cv::Size2d size);
    std::shared_ptr<QVVGVisibleContentRectProvider> visibleContentRectProvider() const { return rectProvider_.lock(); }
    void setVisibleContentRectProvider(const std::shared_ptr<QVVGVisibleContentRectProvider>& provider) {
        rectProvider_ = provider;
    }

    // --- Resources.
    const std::shared_ptr<MVTexture>& back() const { return back_; }
    const std::shared_ptr<MVTexture>& backMask() const { return backMask_; }
    const std::shared_ptr<MVTexture>& output() const { return output_; }
    cv::Size2d backSize() const;
    cv::Size2d outputSize() const;
    bool hasBeenLazilyInitialized() const { return overlayProcessor_ != nullptr; }
    const std::shared_ptr<MVMaskOverlayProcessor>& overlayProcessor() const { return overlayProcessor_; }
    const std::shared_ptr<MVTexture>& inactiveContentResTexture() const { return inactiveContentResTexture_; }
    // The inactive objects at the framebuffer's size, over the content rectangle the last screen
    // frame showed (`inactiveScreenResRect`).
    const std::shared_ptr<MVTexture>& inactiveScreenResTexture() const { return inactiveScreenResTexture_; }
    const cv::Rect2d& inactiveScreenResRect() const { return inactiveScreenResRect_; }
    const std::shared_ptr<MVTexture>& screenResFront() const { return screenResFront_; }
    const std::shared_ptr<QVVGBaseProcessor>& contentResMixerProcessor() const { return contentResMixer_; }
    const std::shared_ptr<QVVGBaseProcessor>& screenResMixerProcessor() const { return screenResMixer_; }
    // The photo the screen frames sample (none before the first set-up).
    const std::shared_ptr<MVTexture>& screenBackTexture() const { return screenBack_; }
    // The mode the last processing call rendered in.
    QVVGRenderMode lastRenderMode() const { return lastRenderMode_; }

    static void describe(pf::ClassDescription<QVVGRenderProcessor>& d);

protected:
    template <class P>
    static std::shared_ptr<P> makeProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> backMask,
                                            std::shared_ptr<MVTexture> output, Providers providers,
                                            cv::Size2d framebufferSize,
                                            const std::shared_ptr<QVVGRenderProcessor>& previous) {
        auto processor = std::make_shared<P>(Passkey{}, std::move(back), std::move(backMask), std::move(output),
                                             std::move(providers), framebufferSize, previous);
        processor->finishCreation(previous);
        return processor;
    }

    void preprocessUsingRenderMode(QVVGRenderMode mode);

private:
    void finishCreation(const std::shared_ptr<QVVGRenderProcessor>& previous);
    void useInternalDataOfProcessor(QVVGRenderProcessor* previous);
    void useRelevantPartsOfImportModelOfProcessor(const QVVGRenderProcessor* previous);
    void setupProcessorsAndTexturesIfNeeded();
    void clearTexturesUsedInRenderMode(QVVGRenderMode mode);
    // Into `texture`, which covers `contentRect` (content pixels) with its whole extent.
    void renderInactiveVGObjectsInto(MVTexture& texture, const cv::Rect2d& contentRect);
    void renderInactiveVGObjectsForRenderMode(QVVGRenderMode mode);
    void renderActiveVGObjectUsingRenderMode(QVVGRenderMode mode, const std::shared_ptr<MVQuad>& renderQuad);
    void renderComplexVGObjectInScreenResolution();
    void renderSimpleVGObjectInScreenResolutionWithQuad(const std::shared_ptr<MVQuad>& renderQuad);
    void setPlacementUsingRenderMode(QVVGRenderMode mode, const std::shared_ptr<MVQuad>& renderQuad);
    void createScreenResFrontAndMixer();
    // The photo as screen frames read it: a copy of the back with its reduced levels, made again
    // when the back changes, so that a frame showing the photo smaller than its pixels reads it
    // filtered, as the canvas shows the photo of every other screen.
    void updateScreenBackIfNeeded();
    std::shared_ptr<QVVGBaseProcessor> createMixer(const pf::Dictionary* model, std::shared_ptr<MVTexture> back,
                                                   std::shared_ptr<MVTexture> middle, std::shared_ptr<MVTexture> front);
    void applyGlobalsToMixers();
    // Brings every control object's transformable quad to its vector object's quad.
    void synchronizeControlQuads();
    bool activeObjectIsComplex() const;

    std::shared_ptr<MVTexture> back_, backMask_, output_;
    Providers providers_;
    std::vector<std::shared_ptr<QVVGObjectModificationModel>> defaultModificationModels_;
    cv::Size2d framebufferSize_;
    std::weak_ptr<QVVGVisibleContentRectProvider> rectProvider_;
    QVVGObjectBlendMode globalBlendMode_{QVVGObjectBlendModeNormal};
    std::shared_ptr<QVVGProcessorObjectsHandler> objectsHandler_;
    std::unique_ptr<pf::Observation> activeObjectObservation_;
    std::shared_ptr<MVMaskOverlayProcessor> overlayProcessor_;
    std::shared_ptr<MVTexture> inactiveContentResTexture_, inactiveScreenResTexture_, screenResFront_;
    std::shared_ptr<QVVGBaseProcessor> contentResMixer_, screenResMixer_;
    std::shared_ptr<MVTexture> screenBack_;
    std::string screenBackGeneration_;
    // The content rectangle of the screen frame being drawn, and the one the screen cache holds.
    cv::Rect2d screenFrameRect_, inactiveScreenResRect_;
    bool rerenderActive_ = true;
    bool rerenderInactiveContent_ = true;
    bool rerenderInactiveScreen_ = true;
    bool noPreviewRendering_ = false;
    QVVGRenderMode lastRenderMode_ = QVVGRenderModeContent;
};
