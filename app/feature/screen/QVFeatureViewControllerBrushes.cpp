// The brush control capability of feature screens, as the screen describes and builds it: the
// observable properties and the item handlers are the screen's, the work is its brush controls'
// (QVFeatureBrushControls).

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureBrushControls.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/screen/brushes/QVBrushControlBehavior.h"
#include "app/feature/screen/brushes/QVBrushControlFactory.h"
#include "platform/runtime/Injector.h"

namespace {

// A brush parameter whose item has a reset handler of its own: the handler puts the behaviour's
// default back.
struct BrushParameterReset {
    const char* key;
    void (QVBrushControlBehavior::*set)(double);
    double (QVBrushControlBehavior::*defaultValue)() const;
};

}  // namespace

void QVFeatureViewController::describeBrushControl(pf::ClassDescription<QVFeatureViewController>& d) {
    d.property("brushControlTargetObject",
               [](const QVFeatureViewController& c) { return c.brushControlTargetObject(); });
    // Brush items reach the behaviour's values through this key.
    d.property("brushControlBehavior", [](const QVFeatureViewController& c) { return c.brushControlBehavior(); });
    d.property("brushParameterAdjustModelProvider",
               [](const QVFeatureViewController& c) { return c.brushParameterAdjustModelProvider(); });
    d.property("brushOverlayModelProvider",
               [](const QVFeatureViewController& c) { return c.brushOverlayModelProvider(); });
    d.property("visualizableBrushOverlayBrush",
               [](const QVFeatureViewController& c) { return c.brushControls().visualizableBrushOverlayBrush(); });
    d.property("supportsBrushHardness",
               [](const QVFeatureViewController& c) { return c.brushControls().supportsBrushHardness(); });
    d.property("supportsBrushFeather",
               [](const QVFeatureViewController& c) { return c.brushControls().supportsBrushFeather(); });
    d.property("supportsBrushEdgeAvoidance",
               [](const QVFeatureViewController& c) { return c.brushControls().supportsBrushEdgeAvoidance(); });
    d.dependentKey("visualizableBrushOverlayBrush", {"brushControlTargetObject"});
    d.dependentKey("supportsBrushHardness", {"visualizableBrushOverlayBrush"});
    d.dependentKey("supportsBrushFeather", {"visualizableBrushOverlayBrush"});
    d.dependentKey("supportsBrushEdgeAvoidance", {"visualizableBrushOverlayBrush"});
    d.handler("brushControlMVViewFramebufferChangeEvent:",
              [](QVFeatureViewController& c, const std::shared_ptr<pf::Object>& event) {
                  c.brushControls().mvViewFramebufferChangeEvent(event);
              });

    // Selecting a brush item shows the panel, leaving it hides it, and each value change repaints
    // it with the brush as it now is (the argument, the new value, is not needed).
    for (const char* key :
         {"brushSize", "brushSpacing", "brushFlow", "brushHardness", "brushFeather", "brushEdgeAvoidance"}) {
        d.handler(std::string(key) + "Selected", [](QVFeatureViewController& c) { c.brushControls().enterOverlayMode(); });
        d.handler(std::string(key) + "Deselected", [](QVFeatureViewController& c) { c.brushControls().exitOverlayMode(); });
        d.handler(std::string(key) + "ValueChanged:",
                  [](QVFeatureViewController& c, const pf::Value&) { c.brushControls().brushPreview(); });
    }
    // The mask's strength sets flow and size of the mask brushes together: its panel paints with
    // the strength's preview brush.
    d.handler("brushStrengthSelected", [](QVFeatureViewController& c) { c.brushControls().enterStrengthOverlayMode(); });
    d.handler("brushStrengthDeselected", [](QVFeatureViewController& c) { c.brushControls().exitOverlayMode(); });
    d.handler("brushStrengthValueChanged:",
              [](QVFeatureViewController& c, const pf::Value&) { c.brushControls().strengthPreview(); });
    // Spacing is reset by the generic value reset of its item, as an adjustment.
    static const BrushParameterReset resets[] = {
        {"brushSize", &QVBrushControlBehavior::setBrushSize, &QVBrushControlBehavior::defaultBrushSize},
        {"brushFlow", &QVBrushControlBehavior::setBrushFlow, &QVBrushControlBehavior::defaultBrushFlow},
        {"brushHardness", &QVBrushControlBehavior::setBrushHardness, &QVBrushControlBehavior::defaultBrushHardness},
        {"brushFeather", &QVBrushControlBehavior::setBrushFeather, &QVBrushControlBehavior::defaultBrushFeather},
        {"brushEdgeAvoidance", &QVBrushControlBehavior::setBrushEdgeAvoidance,
         &QVBrushControlBehavior::defaultBrushEdgeAvoidance},
    };
    for (const BrushParameterReset& reset : resets) {
        d.handler(std::string(reset.key) + "Reset", [reset](QVFeatureViewController& c) {
            c.brushControls().resetParameter(reset.set, reset.defaultValue);
        });
    }
}

std::shared_ptr<QVBrushControlFactory> QVFeatureViewController::brushControlFactory() const {
    return pf::Injector::defaultInjector()->get<QVBrushControlFactory>();
}

void QVFeatureViewController::addBrushControlCapabilitiesIfNeeded() {
    if (!model_->hasBrushControls() && !model_->hasMaskMode()) return;
    // The brush items of the model (the mask category's sliders among them) edit the behaviour the
    // factory makes: a screen without it could not bind them. The application binds it.
    MVAssert(brushControlFactory(), "%s needs brush controls, and the brushes subsystem has bound no factory",
             model_->key().c_str());
    brushControls_->addCapabilities();
}

// --- What the rest of the application reads and sets on the screen.

std::shared_ptr<pf::Object> QVFeatureViewController::brushControlTargetObject() const {
    return brushControls_->targetObject();
}

void QVFeatureViewController::setBrushControlTargetObject(const std::shared_ptr<pf::Object>& target) {
    brushControls_->setTargetObject(target);
}

const std::shared_ptr<pf::Object>& QVFeatureViewController::brushParameterAdjustModelProvider() const {
    return brushControls_->parameterAdjustModelProvider();
}

void QVFeatureViewController::setBrushParameterAdjustModelProvider(std::shared_ptr<pf::Object> provider) {
    brushControls_->setParameterAdjustModelProvider(std::move(provider));
}

const std::shared_ptr<pf::Object>& QVFeatureViewController::brushOverlayModelProvider() const {
    return brushControls_->overlayModelProvider();
}

void QVFeatureViewController::setBrushOverlayModelProvider(std::shared_ptr<pf::Object> provider) {
    brushControls_->setOverlayModelProvider(std::move(provider));
}

const std::shared_ptr<QVBrushControlBehavior>& QVFeatureViewController::brushControlBehavior() const {
    return brushControls_->behavior();
}

const std::shared_ptr<QVBrushOverlayDrawer>& QVFeatureViewController::brushOverlayDrawer() const {
    return brushControls_->overlayDrawer();
}

bool QVFeatureViewController::shouldDrawBrushOverlay() const {
    return brushControls_->shouldDrawOverlay();
}

// --- Drawing.

void QVFeatureViewController::mvViewDrawOverlayAboveContentWithTransform(MVView&, const pf::AffineTransform&) {
    if (model_ && (model_->hasBrushControlOverlay() || model_->hasMaskMode())) brushControls_->drawOverlay();
}
