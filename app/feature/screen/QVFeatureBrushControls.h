#pragma once

#include <memory>

#include "app/feature/screen/brushes/QVBrushOverlayDataCreator.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Observation.h"

namespace pf {
class Object;
}
class MVAnimation;
class MVBrush;
class QVBrushControlBehavior;
class QVBrushOverlayBackgroundModel;
class QVBrushOverlayDrawer;
class QVBrushOverlayLayoutModel;
class QVBrushOverlayModel;
class QVFeatureViewController;

// The brush controls of a feature screen whose model has brush controls or mask mode: the brush
// items drive the brush of a target object through a brush control behaviour, and a panel of
// sample strokes painted with the current brush fades in over the canvas while a brush item is
// selected.
//
// The screen owns it and is what the rest of the application observes: the properties below that
// say "observable" are announced as the screen's ("brushControlTargetObject" and so on), and the
// brush items' handlers ("brushSizeSelected", "brushSizeValueChanged:", "brushSizeReset" and so on
// for size, spacing, flow, hardness, feather and edge avoidance; spacing has no reset handler) are
// declared in the screen's class description and land here. It reads the screen's model, canvas,
// mask and brushes factory. Main thread only.
class QVFeatureBrushControls {
public:
    explicit QVFeatureBrushControls(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureBrushControls(const QVFeatureBrushControls&) = delete;
    QVFeatureBrushControls& operator=(const QVFeatureBrushControls&) = delete;

    // Follows the providers: the behaviour is made anew from the adjust models the adjust model
    // provider has (none while there is no provider), and the overlay model is applied.
    void addCapabilities();
    // Adds them for a model with brush controls or mask mode; such a model without a bound
    // brushes factory fails an assertion.
    void addCapabilitiesIfNeeded();
    // The screen's observable brush properties and the brush items' handlers.
    static void describe(pf::ClassDescription<QVFeatureViewController>& d);

    // An object adopting QVBrushControlProvider and QVVisualizableBrushProvider, held by the
    // brush control behaviour: it survives every rebuild of the behaviour. Observable.
    std::shared_ptr<pf::Object> targetObject() const;
    void setTargetObject(const std::shared_ptr<pf::Object>& target);
    // Adopting QVBrushParameterAdjustModelProvider; observable.
    const std::shared_ptr<pf::Object>& parameterAdjustModelProvider() const { return parameterAdjustModelProvider_; }
    void setParameterAdjustModelProvider(std::shared_ptr<pf::Object> provider);
    // Adopting QVBrushOverlayModelProvider; observable.
    const std::shared_ptr<pf::Object>& overlayModelProvider() const { return overlayModelProvider_; }
    void setOverlayModelProvider(std::shared_ptr<pf::Object> provider);
    // The target's brush for previews. The three answers below are observable and follow the
    // target: hardness and feather for round brushes (edge-avoiding ones included), edge avoidance
    // for edge-avoiding brushes.
    std::shared_ptr<MVBrush> visualizableBrushOverlayBrush() const;
    bool supportsBrushHardness() const;
    bool supportsBrushFeather() const;
    bool supportsBrushEdgeAvoidance() const;
    // Observable: the brush items read their values through it.
    const std::shared_ptr<QVBrushControlBehavior>& behavior() const { return behavior_; }
    const std::shared_ptr<QVBrushOverlayDrawer>& overlayDrawer() const { return overlayDrawer_; }
    bool shouldDrawOverlay() const { return shouldDrawOverlay_; }

    // A new framebuffer size of the screen's canvas: a new behaviour, and a new panel as wide as
    // the framebuffer.
    void mvViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event);
    // Draws the panel into the bound canvas framebuffer while it is shown; builds it on its first
    // draw.
    void drawOverlay();
    // The canvas's overlay pass: the panel for a model with a brush control overlay or mask mode.
    void drawOverlayIfNeeded();

    // The item handlers. Selecting a brush item shows the panel with the target's brush, leaving
    // it hides it, and each value change repaints it with the brush as it now is.
    void enterOverlayMode();
    void exitOverlayMode();
    void brushPreview();
    // The mask's strength slider: the panel shows the mask's strength preview brush.
    void enterStrengthOverlayMode();
    void strengthPreview();
    // Puts the behaviour's default of one parameter back and redraws the canvas.
    void resetParameter(void (QVBrushControlBehavior::*set)(double),
                        double (QVBrushControlBehavior::*defaultValue)() const);

    // Where the data creator places the sample strokes; needs the drawer.
    QVBrushOverlayConversionData currentConversionData() const;
    // A layout whose key frames, seeds and sample points do not match fails an assertion.
    static void verifyValidityOfModel(const QVBrushOverlayLayoutModel& layout);

private:
    void registerForEvents();
    void performOverlayDrawing();
    // 0 fades the panel in over 0.05 s; any other mode removes it on the next frame.
    void fadeOverlayWithMode(int mode);
    // An array of adjust models, or null.
    void useParameterAdjustModels(const pf::Value& models);
    void applyOverlayModel(const std::shared_ptr<QVBrushOverlayModel>& model);
    void createOverlayDrawerFromModelIfRequired(const std::shared_ptr<QVBrushOverlayModel>& model);
    std::shared_ptr<QVBrushOverlayLayoutModel> layoutModelFromModel(const QVBrushOverlayModel& model) const;

    QVFeatureViewController& screen_;
    std::shared_ptr<pf::Object> parameterAdjustModelProvider_;
    std::shared_ptr<pf::Object> overlayModelProvider_;
    std::shared_ptr<QVBrushControlBehavior> behavior_;
    std::shared_ptr<QVBrushOverlayDrawer> overlayDrawer_;
    // The background the drawer was built for; an equal model keeps the drawer.
    std::shared_ptr<QVBrushOverlayBackgroundModel> backgroundModel_;
    bool shouldDrawOverlay_ = false;
    std::shared_ptr<MVAnimation> overlayAnimation_;
    bool registeredForEvents_ = false;
    pf::Observation adjustModelsObservation_;
    pf::Observation overlayModelObservation_;
};
