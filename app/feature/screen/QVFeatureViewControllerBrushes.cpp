// The brush control capability of feature screens: the brush items drive the brush of a target
// object through a brush control behaviour, and a panel of sample strokes painted with the current
// brush is faded in over the canvas while a brush item is selected.

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/screen/brushes/QVBrushControlBehavior.h"
#include "app/feature/screen/brushes/QVBrushControlFactory.h"
#include "app/feature/screen/brushes/QVBrushControlProvider.h"
#include "app/feature/screen/brushes/QVBrushOverlayDrawer.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/brushes/overlay/QVBrushOverlayModel.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Window.h"

namespace {

constexpr double kBrushOverlayFadeInDuration = 0.05;

// Nothing, as the providers and models give it: an empty value or the null marker.
bool brushControlValueAbsent(const pf::Value& value) {
    return value.isNil() || value.isNull();
}

const pf::Screen& brushOverlayMetricsScreen(const pf::View& view) {
    if (auto window = view.window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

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
               [](const QVFeatureViewController& c) { return c.visualizableBrushOverlayBrush(); });
    d.property("supportsBrushHardness", [](const QVFeatureViewController& c) { return c.supportsBrushHardness(); });
    d.property("supportsBrushFeather", [](const QVFeatureViewController& c) { return c.supportsBrushFeather(); });
    d.property("supportsBrushEdgeAvoidance",
               [](const QVFeatureViewController& c) { return c.supportsBrushEdgeAvoidance(); });
    d.dependentKey("visualizableBrushOverlayBrush", {"brushControlTargetObject"});
    d.dependentKey("supportsBrushHardness", {"visualizableBrushOverlayBrush"});
    d.dependentKey("supportsBrushFeather", {"visualizableBrushOverlayBrush"});
    d.dependentKey("supportsBrushEdgeAvoidance", {"visualizableBrushOverlayBrush"});
    d.handler("brushControlMVViewFramebufferChangeEvent:",
              [](QVFeatureViewController& c, const std::shared_ptr<pf::Object>& event) {
                  c.brushControlMVViewFramebufferChangeEvent(event);
              });

    // Selecting a brush item shows the panel, leaving it hides it, and each value change repaints
    // it with the brush as it now is (the argument, the new value, is not needed).
    for (const char* key :
         {"brushSize", "brushSpacing", "brushFlow", "brushHardness", "brushFeather", "brushEdgeAvoidance"}) {
        d.handler(std::string(key) + "Selected", [](QVFeatureViewController& c) { c.enterBrushOverlayMode(); });
        d.handler(std::string(key) + "Deselected", [](QVFeatureViewController& c) { c.exitBrushOverlayMode(); });
        d.handler(std::string(key) + "ValueChanged:",
                  [](QVFeatureViewController& c, const pf::Value&) { c.brushPreview(); });
    }
    // The mask's strength sets flow and size of the mask brushes together: its panel paints with
    // the strength's preview brush.
    d.handler("brushStrengthSelected", [](QVFeatureViewController& c) { c.enterBrushStrengthOverlayMode(); });
    d.handler("brushStrengthDeselected", [](QVFeatureViewController& c) { c.exitBrushOverlayMode(); });
    d.handler("brushStrengthValueChanged:",
              [](QVFeatureViewController& c, const pf::Value&) { c.brushStrengthPreview(); });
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
            if (auto& behavior = c.brushControlBehavior_) ((*behavior).*reset.set)(((*behavior).*reset.defaultValue)());
            if (c.mvView_) c.mvView_->setNeedsDisplay();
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
    addBrushControlCapabilities();
}

void QVFeatureViewController::addBrushControlCapabilities() {
    registerForEvents();
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    // The initial calls make the behaviour (without adjust models while there is no provider) and
    // apply the overlay model the provider has now.
    brushAdjustModelsObservation_ =
        qv_observeWithInitial(*this, "brushParameterAdjustModelProvider.brushParameterAdjustmentModels",
                              [weakSelf](const pf::Value&, const pf::Value& models) {
                                  if (auto screen = weakSelf.lock()) screen->useBrushParameterAdjustModels(models);
                              });
    brushOverlayModelObservation_ = qv_observeWithInitial(
        *this, "brushOverlayModelProvider.brushOverlayModel", [weakSelf](const pf::Value&, const pf::Value& model) {
            if (auto screen = weakSelf.lock())
                screen->applyBrushOverlayModel(brushControlValueAbsent(model) ? nullptr
                                                                              : model.objectAs<QVBrushOverlayModel>());
        });
}

void QVFeatureViewController::registerForEvents() {
    if (registeredForEvents_) return;
    QVEventBus::observe(&QVFrameBufferSizeChangeEvent::staticClass(), shared_from_this(),
                        "brushControlMVViewFramebufferChangeEvent:");
    registeredForEvents_ = true;
}

// --- The target and its providers.

std::shared_ptr<pf::Object> QVFeatureViewController::brushControlTargetObject() const {
    return brushControlBehavior_ ? brushControlBehavior_->targetObject() : nullptr;
}

void QVFeatureViewController::setBrushControlTargetObject(const std::shared_ptr<pf::Object>& target) {
    MVParameterAssert(!target || (dynamic_cast<QVBrushControlProvider*>(target.get()) &&
                                  dynamic_cast<QVVisualizableBrushProvider*>(target.get())),
                      "The brush control target must adopt QVBrushControlProvider and QVVisualizableBrushProvider");
    if (!brushControlBehavior_) return;
    changeValue("brushControlTargetObject", [&] { brushControlBehavior_->setTargetObject(target); });
}

void QVFeatureViewController::setBrushParameterAdjustModelProvider(std::shared_ptr<pf::Object> provider) {
    MVParameterAssert(!provider || dynamic_cast<QVBrushParameterAdjustModelProvider*>(provider.get()),
                      "The provider must adopt QVBrushParameterAdjustModelProvider");
    changeValue("brushParameterAdjustModelProvider", [&] { brushParameterAdjustModelProvider_ = std::move(provider); });
}

void QVFeatureViewController::setBrushOverlayModelProvider(std::shared_ptr<pf::Object> provider) {
    MVParameterAssert(!provider || dynamic_cast<QVBrushOverlayModelProvider*>(provider.get()),
                      "The provider must adopt QVBrushOverlayModelProvider");
    changeValue("brushOverlayModelProvider", [&] { brushOverlayModelProvider_ = std::move(provider); });
}

std::shared_ptr<MVBrush> QVFeatureViewController::visualizableBrushOverlayBrush() const {
    auto target = brushControlTargetObject();
    auto* provider = dynamic_cast<QVVisualizableBrushProvider*>(target.get());
    return provider ? provider->visualizableBrush() : nullptr;
}

bool QVFeatureViewController::supportsBrushHardness() const {
    return dynamic_cast<MVRoundBrush*>(visualizableBrushOverlayBrush().get()) != nullptr;
}

bool QVFeatureViewController::supportsBrushFeather() const {
    return supportsBrushHardness();
}

bool QVFeatureViewController::supportsBrushEdgeAvoidance() const {
    return dynamic_cast<MVEdgeAvoidingBrush*>(visualizableBrushOverlayBrush().get()) != nullptr;
}

void QVFeatureViewController::useBrushParameterAdjustModels(const pf::Value& models) {
    auto factory = brushControlFactory();
    MVAssert(factory);
    // The target outlives the behaviour: a target set before the models change keeps its brush
    // items.
    auto target = brushControlTargetObject();
    auto behavior = factory->makeBrushControlBehavior(models);
    MVAssert(behavior);
    behavior->setTargetObject(target);
    // Announced: the brush items read their values through "brushControlBehavior" and would stay
    // bound to the behaviour they were attached to, which no longer reaches the brushes.
    changeValue("brushControlBehavior", [&] { brushControlBehavior_ = std::move(behavior); });
}

void QVFeatureViewController::brushControlMVViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event) {
    auto change = std::dynamic_pointer_cast<QVFrameBufferSizeChangeEvent>(event);
    if (!change || !mvView_ || change->mvView() != mvView_) return;
    auto* adjustProvider = dynamic_cast<QVBrushParameterAdjustModelProvider*>(brushParameterAdjustModelProvider_.get());
    useBrushParameterAdjustModels(adjustProvider ? adjustProvider->brushParameterAdjustmentModels() : pf::Value());
    // The panel is as wide as the framebuffer: a new drawer for the new size.
    backgroundModel_ = nullptr;
    auto* overlayProvider = dynamic_cast<QVBrushOverlayModelProvider*>(brushOverlayModelProvider_.get());
    applyBrushOverlayModel(overlayProvider ? overlayProvider->brushOverlayModel() : nullptr);
}

// --- The overlay model.

void QVFeatureViewController::applyBrushOverlayModel(const std::shared_ptr<QVBrushOverlayModel>& model) {
    if (!model || !mvView_) return;
    const cv::Size2d framebuffer = mvView_->framebufferSize();
    if (std::min(framebuffer.width, framebuffer.height) <= 0) return;
    createBrushOverlayDrawerFromModelIfRequired(model);
    auto layout = layoutModelFromModel(*model);
    verifyValidityOfModel(*layout);
    auto creator = brushControlFactory()->makeBrushOverlayDataCreator();
    MVAssert(creator);
    brushOverlayDrawer_->setStrokes(creator->strokesFromModel(*layout, currentConversionData()));
    brushOverlayDrawer_->setBrushRandomStateSeeds(layout->brushRandomStateSeeds());
    brushOverlayDrawer_->setBlendMode(model->blendMode());
    brushOverlayDrawer_->setTinted(model->tinted());
    // The panel is tinted in the feature's colour, whatever tint the overlay model names.
    const MVVector4 color = mv_mvVector(qv_colorForCategory(model_->featureCategory()).value_or(pf::Color::white()));
    brushOverlayDrawer_->setTintColor(MVVector3{color.x, color.y, color.z});
}

void QVFeatureViewController::createBrushOverlayDrawerFromModelIfRequired(
    const std::shared_ptr<QVBrushOverlayModel>& model) {
    MVAssert(model, "model");
    auto layout = layoutModelFromModel(*model);
    const std::shared_ptr<QVBrushOverlayBackgroundModel>& background = layout->backgroundModel();
    MVAssert(background, "backgroundModel");
    if (brushOverlayDrawer_ && backgroundModel_ && background->isEqual(*backgroundModel_)) return;
    const cv::Size2d framebuffer = mvView_->framebufferSize();
    const double sliderHeight = qv_valueSliderHeight(brushOverlayMetricsScreen(*mvView_));
    const cv::Size size(int(std::ceil(framebuffer.width)),
                        int(std::ceil((layout->brushOverlayHeight() + sliderHeight) * mvView_->contentScaleFactor())));
    auto factory = brushControlFactory();
    auto creator = factory->makeBrushOverlayDataCreator();
    MVAssert(creator);
    auto drawer = factory->makeBrushOverlayDrawer(creator->backgroundTextureWithSize(size, *layout));
    MVAssert(drawer);
    // A rebuilt panel looks as the one it replaces; the first one waits, invisible, for a brush.
    if (brushOverlayDrawer_) {
        drawer->setBrush(brushOverlayDrawer_->brush());
        drawer->setOpacity(brushOverlayDrawer_->opacity());
    } else {
        drawer->setBrush(nullptr);
        drawer->setOpacity(0);
    }
    brushOverlayDrawer_ = std::move(drawer);
    backgroundModel_ = background;
}

std::shared_ptr<QVBrushOverlayLayoutModel> QVFeatureViewController::layoutModelFromModel(
    const QVBrushOverlayModel& model) const {
    const pf::Rect frame = mvView_->frame();
    MVAssert(frame.size.width > 0 && frame.size.height > 0);
    auto layout = model.layoutModelForAspectRatio(frame.size.width / frame.size.height);
    MVAssert(layout);
    return layout;
}

void QVFeatureViewController::verifyValidityOfModel(const QVBrushOverlayLayoutModel& model) const {
    const auto& keyFrames = model.keyFrames();
    const auto& seeds = model.brushRandomStateSeeds();
    const auto& samplePoints = model.numberOfSamplePoints();
    MVAssert(keyFrames.has_value(), "model.keyFrames");
    MVAssert(seeds.has_value(), "model.brushRandomStateSeeds");
    MVAssert(keyFrames->size() == seeds->size(), "model.keyFrames.count == model.brushRandomStateSeeds.count");
    MVAssert(!samplePoints || keyFrames->size() == 2,
             "Limiting number of sample points but key frames do not specify a linear segment.");
    MVAssert(!samplePoints || samplePoints->size() == seeds->size(),
             "!model.numberOfSamplePoints || model.numberOfSamplePoints.count == model.brushRandomStateSeeds.count");
}

QVBrushOverlayConversionData QVFeatureViewController::currentConversionData() const {
    MVAssert(brushOverlayDrawer_ && mvView_);
    const cv::Size2d framebuffer = mvView_->framebufferSize();
    const cv::Size2d overlay = brushOverlayDrawer_->overlaySize();
    // The strokes stay clear of the value slider at the top of the panel.
    const double h = qv_valueSliderHeight(brushOverlayMetricsScreen(*mvView_)) * mvView_->contentScaleFactor();
    return QVBrushOverlayConversionData{framebuffer.width / overlay.width,
                                        pf::Rect{{0, h}, {framebuffer.width, overlay.height - h}}};
}

// --- Drawing.

void QVFeatureViewController::mvViewDrawOverlayAboveContentWithTransform(MVView&, const pf::AffineTransform&) {
    if (model_ && (model_->hasBrushControlOverlay() || model_->hasMaskMode())) drawBrushControlOverlay();
}

void QVFeatureViewController::drawBrushControlOverlay() {
    if (!shouldDrawBrushOverlay_) return;
    if (!brushOverlayDrawer_ || brushControlValueAbsent(brushOverlayDrawer_->strokes())) {
        auto* provider = dynamic_cast<QVBrushOverlayModelProvider*>(brushOverlayModelProvider_.get());
        applyBrushOverlayModel(provider ? provider->brushOverlayModel() : nullptr);
    }
    if (!brushOverlayDrawer_) return;
    performBrushOverlayDrawing();
}

void QVFeatureViewController::performBrushOverlayDrawing() {
    auto context = MVGLContext::currentContext();
    MVAssert(context);
    const cv::Size2d overlay = brushOverlayDrawer_->overlaySize();
    const cv::Size2d framebuffer = mvView_->framebufferSize();
    // The canvas clips its content to its inset; the panel spans the whole framebuffer width.
    context->executeAndPreserveState([&](MVGLContext& gl) {
        gl.setScissorTestEnabled(false);
        brushOverlayDrawer_->drawInRect(cv::Rect2d(0, 0, overlay.width, overlay.height), framebuffer);
    });
}

// --- Overlay mode.

void QVFeatureViewController::enterBrushOverlayMode() {
    if (auto highlighting = highlightingView()) highlighting->setHidden(true);
    if (brushOverlayDrawer_) brushOverlayDrawer_->setBrush(visualizableBrushOverlayBrush());
    fadeBrushOverlayWithMode(0);
}

void QVFeatureViewController::exitBrushOverlayMode() {
    if (auto highlighting = highlightingView()) highlighting->setHidden(false);
    fadeBrushOverlayWithMode(1);
    brushControlItemDeselected();
}

void QVFeatureViewController::brushPreview() {
    if (brushOverlayDrawer_) brushOverlayDrawer_->setBrush(visualizableBrushOverlayBrush());
    if (mvView_) mvView_->setNeedsDisplay();
}

void QVFeatureViewController::enterBrushStrengthOverlayMode() {
    if (!maskBehavior_) return;
    if (auto highlighting = highlightingView()) highlighting->setHidden(true);
    if (brushOverlayDrawer_) brushOverlayDrawer_->setBrush(maskBehavior_->strengthPreviewBrush());
    fadeBrushOverlayWithMode(0);
}

void QVFeatureViewController::brushStrengthPreview() {
    if (!maskBehavior_) return;
    if (brushOverlayDrawer_) brushOverlayDrawer_->setBrush(maskBehavior_->strengthPreviewBrush());
    if (mvView_) mvView_->setNeedsDisplay();
}

void QVFeatureViewController::fadeBrushOverlayWithMode(int mode) {
    if (brushOverlayAnimation_) brushOverlayAnimation_->stopAnimation();
    const double start = brushOverlayDrawer_ ? brushOverlayDrawer_->opacity() : 0;
    const double target = mode == 0 ? 1 : 0;
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    brushOverlayAnimation_ = MVAnimation::animationWithBlock([weakSelf, mode, start, target](double, double t) {
        auto screen = weakSelf.lock();
        if (!screen) return false;
        double b = 1;
        if (mode == 0) {
            screen->shouldDrawBrushOverlay_ = true;
            b = std::clamp(t / kBrushOverlayFadeInDuration, 0.0, 1.0);
        }
        if (screen->brushOverlayDrawer_) screen->brushOverlayDrawer_->setOpacity(b * target + (1 - b) * start);
        if (b >= 1) {
            if (mode != 0) screen->shouldDrawBrushOverlay_ = false;
            // The manager holds the animation through this frame.
            screen->brushOverlayAnimation_ = nullptr;
        }
        if (screen->mvView_) screen->mvView_->setNeedsDisplay();
        return b < 1;
    });
}
