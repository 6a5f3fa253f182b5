#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVKit/MVVector.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/feature/behaviors/QVUserInteractionListener.h"
#include "app/features/brushes/canvas/QVCanvasBehavior.h"
#include "app/features/brushes/canvas/QVCanvasClearPlaybackStep.h"
#include "app/features/brushes/controls/QVBrushControlTarget.h"
#include "app/features/brushes/controls/QVBrushControlValues.h"
#include "app/features/brushes/overlay/QVBrushOverlayModel.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/ClassDescription.h"

class MVBrush;
class MVEdgeAvoidingBrush;
class MVRoundBrush;
class MVTexture;
class MVView;
class QVEdgeAvoidingBrushModel;
class QVEdgeAvoidingBrushParameterAdjustModel;
class QVMaskBehavior;
class QVMaskBehaviorBrushModelProvider;
namespace pf {
class Device;
}

// Told when the user starts and ends a stroke on the mask, and asked where the mask lies in the
// content when it does not span it. Every method is optional.
class QVMaskBehaviorDelegate : public QVCanvasBehaviorTransformDelegate {
public:
    virtual void maskBehaviorStrokeStarted(QVMaskBehavior& /*behavior*/) {}
    virtual void maskBehaviorStrokeEnded(QVMaskBehavior& /*behavior*/) {}
};

// The whole mask emptied, as an undoable step: replayed as a clear to (0, 0, 0, 0) whatever colour
// was stored, described with the features table's "Quarvel.Clear".
class QVMaskClearPlaybackStep : public QVCanvasClearPlaybackStep {
    PF_CLASS(QVMaskClearPlaybackStep, QVCanvasClearPlaybackStep)
public:
    QVMaskClearPlaybackStep() { setClearColor(MVVector4{0, 0, 0, 0}); }
    MVVector4 clearColor() const override { return MVVector4{0, 0, 0, 0}; }
};

// The whole mask at full strength, as an undoable step: replayed as a clear to (1, 1, 1, 1)
// whatever colour was stored, described with the features table's "Quarvel.Fill".
class QVMaskFillPlaybackStep : public QVCanvasClearPlaybackStep {
    PF_CLASS(QVMaskFillPlaybackStep, QVCanvasClearPlaybackStep)
public:
    QVMaskFillPlaybackStep() { setClearColor(MVVector4{1, 1, 1, 1}); }
    MVVector4 clearColor() const override { return MVVector4{1, 1, 1, 1}; }
    std::string localizedActionName() const override;
};

// The user-painted mask of a feature screen: a one-channel texture, at `maskToContentScalingFactor`
// times less resolution than the content, that the feature's processor reads (1 everywhere, as
// made and reset: the effect on the whole photo; 0: the photo). Apply strokes paint it, wipe
// strokes erase it directly, each with a plain round brush or with one whose dabs hold back at the
// edges of the photo (`brushMode`: 0 edge-aware apply, 1 apply, 2 edge-aware wipe, 3 wipe); Fill
// and Clear set the whole mask at once. Strokes, fills and clears are steps of the feature's
// in-feature undo through the owned canvas behaviour (`undoProvider`), which the screen registers.
//
// The behaviour is its canvas behaviour's delegate: it hands it the brush of the mode, rebuilds
// brushes of recorded strokes (`brushWithModel`), and turns painted areas into redraws of the
// canvas view. Towards the screen it is the interaction provider while enabled, the target of the
// brush sliders (size, spacing, flow, hardness and sigma of its brushes, plus the strength that
// sets flow and scale of all four together), and the source of the preview brush, of the one
// adjust model of the mask brushes and of the overlay model "QVBrushOverlayDefaultModel".
//
// Brushes are made on first use from the brush model provider (a custom one when set, else the
// default one) completed with the adjust model's defaults for the values a model lacks; a model
// that holds its own scale and spacing (a recorded stroke's) keeps them, so a replay paints the
// size the stroke was painted at. Programming errors (a factor of 0, a strength out of range, a
// model of the wrong kind on the sliders) are assertions; a recorded model the brushes refuse is
// an error of brushWithModel, never a raise.
//
// Main thread only, with the GL context of the mask current.
class QVMaskBehavior : public pf::Object,
                       public QVCanvasBehaviorDelegate,
                       public QVBrushControlTarget,
                       public QVBrushControlValues<QVMaskBehavior>,
                       public QVBrushOverlayModelProvider,
                       public QVBrushParameterAdjustModelProvider,
                       public QVFeatureInteractionProvider,
                       public QVUserInteractionProvider,
                       public QVVisualizableBrushProvider {
    PF_CLASS(QVMaskBehavior, pf::Object)
public:
    // Brush modes as the mask items name them.
    static constexpr std::uint64_t ApplyBrushMode = 0;
    static constexpr std::uint64_t WipeBrushMode = 2;
    static constexpr double kMinBrushStrength = 0.01;
    static constexpr double kMaxBrushStrength = 1;
    static constexpr double kDefaultBrushStrength = 0.75;

    // The mask and the view must be given and the factor (content pixels per mask pixel) must not
    // be 0 (parameter assertions). The mask is filled with (1, 1, 1, 1) without recording.
    static std::shared_ptr<QVMaskBehavior> initWithMask(std::shared_ptr<MVTexture> mask,
                                                        double maskToContentScalingFactor,
                                                        std::shared_ptr<MVView> mvView);
    static std::shared_ptr<QVMaskBehavior> initWithMask(std::shared_ptr<MVTexture> mask,
                                                        std::shared_ptr<MVView> mvView) {
        return initWithMask(std::move(mask), 1, std::move(mvView));
    }
    QVMaskBehavior() = default;

    // The classes a mask's history stores (steps, snapshots, brush models), in the class registry.
    static void registerClasses();

    const std::shared_ptr<MVTexture>& maskTexture() const;
    double maskToContentScalingFactor() const;
    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<QVCanvasBehavior>& canvasBehavior() const { return canvasBehavior_; }
    // What the screen registers with the feature's undo: the canvas behaviour.
    std::shared_ptr<QVUndoProvider> undoProvider() const { return canvasBehavior_; }

    // The image whose edges the edge-aware brushes avoid; given at once to those already made.
    // Observable as "edgeAvoidingTexture".
    const std::shared_ptr<MVTexture>& edgeAvoidingTexture() const { return edgeAvoidingTexture_; }
    void setEdgeAvoidingTexture(std::shared_ptr<MVTexture> texture);
    // Whether the whole view is redrawn while a stroke goes on (screens whose processor draws to
    // the screen), rather than only the areas just painted.
    PF_PROPERTY(bool, updateScreenOnPaint, UpdateScreenOnPaint, false)
    // Strokes are taken only while this holds; "interaction" follows it.
    PF_PROPERTY(bool, isEnabled, IsEnabled, false)
    // 0 to 3; "currentBrush" follows it.
    PF_PROPERTY(std::uint64_t, brushMode, BrushMode, ApplyBrushMode)

    std::shared_ptr<QVMaskBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVMaskBehaviorDelegate>& delegate) { delegate_ = delegate; }

    // Held weakly; setting one drops the five brushes, which are made again from it when asked for.
    std::shared_ptr<QVMaskBehaviorBrushModelProvider> customBrushModelProvider() const {
        return customBrushModelProvider_.lock();
    }
    void setCustomBrushModelProvider(const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& provider);
    const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& defaultBrushModelProvider() const {
        return defaultBrushModelProvider_;
    }

    // --- Mask operations.
    // What the mask holds everywhere as made, reset and brought back to its initial state by the
    // history: 1 (the effect on the whole photo) unless the screen's processor reads the painted
    // mask the other way (a freeze mask starts empty). Set it before anything is painted, then
    // reset the mask.
    float initialMaskValue() const { return initialMaskValue_; }
    void setInitialMaskValue(float value);
    // The mask becomes the initial value everywhere; nothing is recorded.
    void resetMask();
    // The mask becomes (0, 0, 0, 0), recorded as a QVMaskClearPlaybackStep.
    void clearMask();
    // The mask becomes (1, 1, 1, 1), recorded as a QVMaskFillPlaybackStep.
    void fillMask();
    // True while the whole mask holds exactly 0 or exactly 1; observable as "maskAtSimpleState".
    bool maskAtSimpleState() const { return maskAtSimpleState_; }

    // --- Brushes.
    std::shared_ptr<MVRoundBrush> paintingBrush() const;
    std::shared_ptr<MVEdgeAvoidingBrush> edgeAvoidingPaintingBrush() const;
    std::shared_ptr<MVRoundBrush> erasingBrush() const;
    std::shared_ptr<MVEdgeAvoidingBrush> edgeAvoidingErasingBrush() const;
    // QVVisualizableBrushProvider: an edge-aware brush in blend mode without an input image, so
    // the preview never depends on the photo; its colour is the owner's to set.
    std::shared_ptr<MVBrush> visualizableBrush() const override;
    // QVBrushOverlayModelProvider: "QVBrushOverlayDefaultModel", loaded on first request; none,
    // with a logged error, when the file cannot be read.
    std::shared_ptr<QVBrushOverlayModel> brushOverlayModel() const override;
    // QVBrushParameterAdjustModelProvider: the one adjust model of the mask brushes.
    pf::Value brushParameterAdjustmentModels() const override;
    // The adjust model of the mask brushes on a device ("MaskBrush", scale 0.5 to 1, sigma 0.01 to
    // 0.21, a wider spacing on the low-performance kinds); brushParameterAdjustmentModels holds the
    // current device's, made once per process.
    static std::shared_ptr<QVEdgeAvoidingBrushParameterAdjustModel> maskBrushAdjustModelForDevice(
        const pf::Device& device);
    static std::shared_ptr<QVEdgeAvoidingBrushParameterAdjustModel> maskBrushAdjustModel();

    // --- QVCanvasBehaviorDelegate.
    // The brush of `brushMode`.
    std::shared_ptr<MVBrush> currentBrush() override;
    // A new brush from the model completed with the adjust model's defaults for an absent "scale"
    // (the middle of its scale range) and "spacing" (its spacing at the largest scale), finished
    // as the mask's brushes are (input image, flow from the strength where the model has none; the
    // scale stays the completed one, inside the size slider). A model the brush refuses is an
    // error; a model without a type is an assertion.
    pf::Result<std::shared_ptr<MVBrush>> brushWithModel(const std::shared_ptr<QVBrushModel>& model) override;
    void canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) override;
    void canvasBehaviorStrokeStarted(QVCanvasBehavior& behavior) override;
    void canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior& behavior,
                                                 const std::vector<std::shared_ptr<MVRotatedRect>>& rects) override;
    void canvasBehaviorStrokeEnded(QVCanvasBehavior& behavior) override;
    // "Quarvel.Apply" for modes 0 and 1, "Quarvel.Wipe" for 2 and 3 (features table).
    std::optional<std::string> currentBrushDescription() override;
    std::shared_ptr<MVRotatedRect> canvasRectInContentCoordinates() override;
    std::optional<double> canvasZoomScale() override;
    // The union of the areas of the stroke in progress (normalised to the mask) while
    // updateScreenOnPaint is on; none otherwise.
    const pf::Rect& currentStrokeBoundingRect() const { return currentStrokeBoundingRect_; }
    // A normalised mask rectangle in content pixels, rounded outwards.
    cv::Rect2d contentRectForNormalizedMaskRect(const pf::Rect& rect) const;

    // --- QVBrushControlTarget.
    // The model must be a QVEdgeAvoidingBrushModel (parameter assertion); its scale, flow and
    // hardness go to the four brushes, its sigma to the edge-aware ones and the visualizable one.
    void applyModel(const std::shared_ptr<pf::Model>& model) override;
    // The edge-aware erasing brush's initial and current models reduced to scale, flow, hardness
    // and sigma, with the identifier "MaskBrush".
    std::shared_ptr<pf::Model> initialBrushModel() const override;
    std::shared_ptr<pf::Model> currentBrushModel() const override;

    // The controls (QVBrushControlValues): values of the visualizable brush; setters reach every
    // brush that has the value. Hardness needs a round visualizable brush, sigma an edge-aware one
    // (assertions); their defaults are those of the brush's initial model where it has them.
    double defaultBrushHardness() const;
    double defaultBrushSigma() const;

    // In [0.01, 1] (parameter assertion), 0.75 until set. Sets flow = minFlow + s⁴ (maxFlow −
    // minFlow) and then scale = defaultScale + (1 − s)² on the four mask brushes (not the preview).
    double brushStrength() const;
    void setBrushStrength(double strength);
    // The preview of the strength: the preview brush as the controls left it (its colour among
    // them), with the flow and scale the strength gives the mask brushes.
    std::shared_ptr<MVBrush> strengthPreviewBrush() const;

    // "1" to "100" for the controls, the strength times 100 for the strength.
    std::string presentableBrushSize() const;
    std::string presentableBrushSpacing() const;
    std::string presentableBrushFlow() const;
    std::string presentableBrushSigma() const;
    std::string presentableBrushStrength() const;

    // --- Screen roles.
    // QVFeatureInteractionProvider: the canvas behaviour's while enabled, else none.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    // QVUserInteractionProvider, forwarded to the canvas behaviour.
    void attachListener(const std::shared_ptr<QVUserInteractionListener>& listener) override;
    void detachListener(const std::shared_ptr<QVUserInteractionListener>& listener) override;
    std::vector<std::shared_ptr<QVUserInteractionListener>> listeners() const;

    static void describe(pf::ClassDescription<QVMaskBehavior>& d);

private:
    const QVMaskBehaviorBrushModelProvider& brushModelProvider() const;
    // One of the four brushes, made from the provider's model and checked for its class.
    std::shared_ptr<MVBrush> makeMaskBrush(const std::shared_ptr<QVBrushModel>& model, const pf::Class& expected) const;
    pf::Result<std::shared_ptr<MVBrush>> buildBrush(const std::shared_ptr<QVBrushModel>& model) const;
    // The model's dictionary with "scale" and "spacing" from the adjust model where it has none.
    static pf::Dictionary dictionaryCompletedWithDefaults(const QVBrushModel& model);
    void finishBrush(MVBrush& brush, const QVBrushModel& model) const;
    std::vector<std::shared_ptr<MVBrush>> maskBrushes() const;
    void setOnBrushes(const char* key, double value);
    friend class QVBrushControlValues<QVMaskBehavior>;
    // What the brush control values read and set.
    std::shared_ptr<MVBrush> controlledBrush() const { return visualizableBrush(); }
    std::shared_ptr<MVRoundBrush> controlledRoundBrush() const;
    std::shared_ptr<MVEdgeAvoidingBrush> controlledEdgeAvoidingBrush() const;
    void setBrushControlValue(const char* key, double value) { setOnBrushes(key, value); }
    std::shared_ptr<pf::Model> reducedModel(const std::shared_ptr<QVBrushModel>& model) const;
    static void applyStrength(MVBrush& brush, double strength);

    std::shared_ptr<QVCanvasBehavior> canvasBehavior_;
    std::shared_ptr<MVView> mvView_;
    std::weak_ptr<QVMaskBehaviorDelegate> delegate_;
    std::shared_ptr<MVTexture> edgeAvoidingTexture_;
    std::weak_ptr<QVMaskBehaviorBrushModelProvider> customBrushModelProvider_;
    std::shared_ptr<QVMaskBehaviorBrushModelProvider> defaultBrushModelProvider_;
    mutable std::shared_ptr<MVRoundBrush> paintingBrush_;
    mutable std::shared_ptr<MVEdgeAvoidingBrush> edgeAvoidingPaintingBrush_;
    mutable std::shared_ptr<MVRoundBrush> erasingBrush_;
    mutable std::shared_ptr<MVEdgeAvoidingBrush> edgeAvoidingErasingBrush_;
    mutable std::shared_ptr<MVBrush> visualizableBrush_;
    mutable std::shared_ptr<MVBrush> strengthPreviewBrush_;
    mutable std::shared_ptr<QVBrushOverlayModel> brushOverlayModel_;
    // The shipped overlay file could not be read: said once, and the mask shows no overlay panel.
    mutable bool brushOverlayModelUnreadable_ = false;
    mutable std::optional<double> brushStrength_;
    pf::Rect currentStrokeBoundingRect_ = pf::Rect::null();
    float initialMaskValue_ = 1;
    bool maskAtSimpleState_ = true;
    pf::Observation solidColorObservation_;
    // The control protocol's flags of a value set; stored only.
    bool brushValueSet_[5] = {};
};
