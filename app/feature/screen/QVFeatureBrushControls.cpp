/*
 * Connects a feature screen's brush sliders to a brush behaviour and paints a preview panel over
 * the canvas while a slider is in use. Two observed providers feed it: adjust models make a new
 * behaviour through the factory, and an overlay model gives the drawer its background, strokes and
 * tint. The slider handlers hand the drawer the current brush and start a fade, which sets the
 * opacity and the flag that drawing checks. The behaviour holds the target object, so a target can
 * be set only once a behaviour exists. Building the panel needs a canvas view with a non-empty
 * framebuffer.
 */
#include "app/feature/screen/QVFeatureBrushControls.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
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
#include "platform/ui/views/Window.h"

namespace {

// Compared with the time the animation passes to its block: at 0.05 or later the panel has its
// full opacity. Hiding does not use it.
constexpr double kBrushOverlayFadeInDuration = 0.05;

// Nothing, as the providers and models give it: an empty value or the null marker.
bool brushControlValueAbsent(const pf::Value& value) {
    return value.isNil() || value.isNull();
}

// The screen whose metrics size the value slider. A view outside a window, or in a window without
// a screen, falls back to the main screen.
const pf::Screen& brushOverlayMetricsScreen(const pf::View& view) {
    if (auto window = view.window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

// A brush parameter whose item has a reset handler of its own: the handler puts the behaviour's
// default back.
struct BrushParameterReset {
    // Start of the handler's name: "brushFlow" gives "brushFlowReset".
    const char* key;
    // Pointers to members rather than bound calls: the behaviour is replaced whenever the adjust
    // models change, and a reset must reach the one in place at that moment.
    void (QVBrushControlBehavior::*set)(double);
    double (QVBrushControlBehavior::*defaultValue)() const;
};

}  // namespace

// The observable properties and the item handlers, declared as the screen's.
void QVFeatureBrushControls::describe(pf::ClassDescription<QVFeatureViewController>& d) {
    d.property("brushControlTargetObject",
               [](const QVFeatureViewController& c) { return c.brushControlTargetObject(); });
    // Brush items reach the behaviour's values through this key.
    d.property("brushControlBehavior", [](const QVFeatureViewController& c) { return c.brushControlBehavior(); });
    // addCapabilities observes a key path that starts with this name, as it does with
    // "brushOverlayModelProvider"; renaming either property means changing that path too.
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
    // A chain: announcing a new target also announces the brush, and through the brush the three
    // support flags, so setTargetObject names only "brushControlTargetObject".
    d.dependentKey("visualizableBrushOverlayBrush", {"brushControlTargetObject"});
    d.dependentKey("supportsBrushHardness", {"visualizableBrushOverlayBrush"});
    d.dependentKey("supportsBrushFeather", {"visualizableBrushOverlayBrush"});
    d.dependentKey("supportsBrushEdgeAvoidance", {"visualizableBrushOverlayBrush"});
    // The name must match the one registerForEvents gives the event bus, colon included.
    d.handler("brushControlMVViewFramebufferChangeEvent:",
              [](QVFeatureViewController& c, const std::shared_ptr<pf::Object>& event) {
                  c.brushControls().mvViewFramebufferChangeEvent(event);
              });

    // Selecting a brush item shows the panel, leaving it hides it, and each value change repaints
    // it with the brush as it now is (the argument, the new value, is not needed).
    for (const char* key :
         {"brushSize", "brushSpacing", "brushFlow", "brushHardness", "brushFeather", "brushEdgeAvoidance"}) {
        // The names are put together from the key: "brushSize" answers "brushSizeSelected",
        // "brushSizeDeselected" and, with an argument and hence a colon, "brushSizeValueChanged:".
        d.handler(std::string(key) + "Selected",
                  [](QVFeatureViewController& c) { c.brushControls().enterOverlayMode(); });
        d.handler(std::string(key) + "Deselected",
                  [](QVFeatureViewController& c) { c.brushControls().exitOverlayMode(); });
        d.handler(std::string(key) + "ValueChanged:",
                  [](QVFeatureViewController& c, const pf::Value&) { c.brushControls().brushPreview(); });
    }
    // The mask's strength sets flow and size of the mask brushes together: its panel paints with
    // the strength's preview brush.
    d.handler("brushStrengthSelected",
              [](QVFeatureViewController& c) { c.brushControls().enterStrengthOverlayMode(); });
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
        // Copies the table entry into the handler, so each handler keeps its own pair of setter
        // and default.
        d.handler(std::string(reset.key) + "Reset", [reset](QVFeatureViewController& c) {
            c.brushControls().resetParameter(reset.set, reset.defaultValue);
        });
    }
}

// Does nothing for a model with neither brush controls nor a mask mode. The model must already be
// set, as it is read without a check.
void QVFeatureBrushControls::addCapabilitiesIfNeeded() {
    const auto& model = screen_.model();
    if (!model->hasBrushControls() && !model->hasMaskMode()) return;
    // The brush items of the model (the mask category's sliders among them) edit the behaviour the
    // factory makes: a screen without it could not bind them. The application binds it.
    MVAssert(screen_.brushControlFactory(), "%s needs brush controls, and the brushes subsystem has bound no factory",
             model->key().c_str());
    addCapabilities();
}

// Asks for a brush overlay or a mask mode, not for brush controls as such: a model can have brush
// sliders and no panel. Without a model nothing is drawn.
void QVFeatureBrushControls::drawOverlayIfNeeded() {
    const auto& model = screen_.model();
    if (model && (model->hasBrushControlOverlay() || model->hasMaskMode())) drawOverlay();
}

void QVFeatureBrushControls::addCapabilities() {
    registerForEvents();
    // The observations are stored in an object the screen reaches, so their blocks hold the screen
    // weakly; a strong reference would let the screen keep itself alive.
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    // The initial calls make the behaviour (without adjust models while there is no provider) and
    // apply the overlay model the provider has now.
    adjustModelsObservation_ =
        qv_observeWithInitial(screen_, "brushParameterAdjustModelProvider.brushParameterAdjustmentModels",
                              [weakScreen](const pf::Value&, const pf::Value& models) {
                                  if (auto screen = weakScreen.lock())
                                      screen->brushControls().useParameterAdjustModels(models);
                              });
    overlayModelObservation_ = qv_observeWithInitial(
        screen_, "brushOverlayModelProvider.brushOverlayModel", [weakScreen](const pf::Value&, const pf::Value& model) {
            if (auto screen = weakScreen.lock())
                screen->brushControls().applyOverlayModel(
                    brushControlValueAbsent(model) ? nullptr : model.objectAs<QVBrushOverlayModel>());
        });
}

// The flag makes repeated calls harmless: the screen is registered with the bus a single time.
void QVFeatureBrushControls::registerForEvents() {
    if (registeredForEvents_) return;
    QVEventBus::observe(&QVFrameBufferSizeChangeEvent::staticClass(), screen_.shared_from_this(),
                        "brushControlMVViewFramebufferChangeEvent:");
    registeredForEvents_ = true;
}

// --- The target and its providers.

std::shared_ptr<pf::Object> QVFeatureBrushControls::targetObject() const {
    return behavior_ ? behavior_->targetObject() : nullptr;
}

// Accepts null to clear the target; any other object must adopt both provider interfaces, since
// the brush shown in the panel is read from it by a cast. The target is stored in the behaviour
// alone, so without one the call changes nothing and is not remembered for later.
void QVFeatureBrushControls::setTargetObject(const std::shared_ptr<pf::Object>& target) {
    MVParameterAssert(!target || (dynamic_cast<QVBrushControlProvider*>(target.get()) &&
                                  dynamic_cast<QVVisualizableBrushProvider*>(target.get())),
                      "The brush control target must adopt QVBrushControlProvider and QVVisualizableBrushProvider");
    if (!behavior_) return;
    screen_.changeValue("brushControlTargetObject", [&] { behavior_->setTargetObject(target); });
}

// Once addCapabilities has run, the announced change fires the observation of the provider's
// models, which replaces the behaviour through useParameterAdjustModels. Null is allowed and leads
// to a behaviour without adjust models.
void QVFeatureBrushControls::setParameterAdjustModelProvider(std::shared_ptr<pf::Object> provider) {
    MVParameterAssert(!provider || dynamic_cast<QVBrushParameterAdjustModelProvider*>(provider.get()),
                      "The provider must adopt QVBrushParameterAdjustModelProvider");
    screen_.changeValue("brushParameterAdjustModelProvider",
                        [&] { parameterAdjustModelProvider_ = std::move(provider); });
}

// The announced change leads to applyOverlayModel when the observation is in place. Clearing the
// provider keeps the panel built last, because an absent model is ignored there.
void QVFeatureBrushControls::setOverlayModelProvider(std::shared_ptr<pf::Object> provider) {
    MVParameterAssert(!provider || dynamic_cast<QVBrushOverlayModelProvider*>(provider.get()),
                      "The provider must adopt QVBrushOverlayModelProvider");
    screen_.changeValue("brushOverlayModelProvider", [&] { overlayModelProvider_ = std::move(provider); });
}

// Null without a behaviour, without a target, or when the target has no brush to show. Callers
// pass that null on: the support flags become false and the drawer gets no brush.
std::shared_ptr<MVBrush> QVFeatureBrushControls::visualizableBrushOverlayBrush() const {
    auto target = targetObject();
    auto* provider = dynamic_cast<QVVisualizableBrushProvider*>(target.get());
    return provider ? provider->visualizableBrush() : nullptr;
}

// Decided by the type of the current brush, so the answer can change with the target; the
// dependent keys in describe announce that.
bool QVFeatureBrushControls::supportsBrushHardness() const {
    return dynamic_cast<MVRoundBrush*>(visualizableBrushOverlayBrush().get()) != nullptr;
}

// Hardness and feather both need a round brush, so one test answers for both.
bool QVFeatureBrushControls::supportsBrushFeather() const {
    return supportsBrushHardness();
}

bool QVFeatureBrushControls::supportsBrushEdgeAvoidance() const {
    return dynamic_cast<MVEdgeAvoidingBrush*>(visualizableBrushOverlayBrush().get()) != nullptr;
}

// Replaces the behaviour as a whole; of the old one's state only the target is carried over here.
// Runs at the first observation, on each change of the models and after a framebuffer change.
void QVFeatureBrushControls::useParameterAdjustModels(const pf::Value& models) {
    auto factory = screen_.brushControlFactory();
    MVAssert(factory);
    // The target outlives the behaviour: a target set before the models change keeps its brush
    // items.
    auto target = targetObject();
    // The target was read above, before this point, because targetObject() asks the behaviour that
    // is about to be replaced.
    auto behavior = factory->makeBrushControlBehavior(models);
    MVAssert(behavior);
    // Set before the behaviour is announced, so that observers reading through the new one already
    // find its target.
    behavior->setTargetObject(target);
    // Announced: the brush items read their values through "brushControlBehavior" and would stay
    // bound to the behaviour they were attached to, which no longer reaches the brushes.
    screen_.changeValue("brushControlBehavior", [&] { behavior_ = std::move(behavior); });
}

// Rebuilds everything that depends on the canvas size. Events of other views are ignored, as the
// bus can report a framebuffer that is not this screen's.
void QVFeatureBrushControls::mvViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event) {
    auto change = std::dynamic_pointer_cast<QVFrameBufferSizeChangeEvent>(event);
    const auto& mvView = screen_.mvView();
    if (!change || !mvView || change->mvView() != mvView) return;
    auto* adjustProvider = dynamic_cast<QVBrushParameterAdjustModelProvider*>(parameterAdjustModelProvider_.get());
    // Without a provider an empty value is passed, and the factory still makes a behaviour.
    useParameterAdjustModels(adjustProvider ? adjustProvider->brushParameterAdjustmentModels() : pf::Value());
    // The panel is as wide as the framebuffer: a new drawer for the new size.
    backgroundModel_ = nullptr;
    // The old drawer stays in place until here, so the rebuilt one can take over its brush and
    // opacity. Without an overlay model the old drawer simply remains.
    auto* overlayProvider = dynamic_cast<QVBrushOverlayModelProvider*>(overlayModelProvider_.get());
    applyOverlayModel(overlayProvider ? overlayProvider->brushOverlayModel() : nullptr);
}

// --- The overlay model.

void QVFeatureBrushControls::applyOverlayModel(const std::shared_ptr<QVBrushOverlayModel>& model) {
    const auto& mvView = screen_.mvView();
    // A missing model, a missing view or an empty framebuffer leaves the present panel as it is.
    // drawOverlay tries again later while there are no strokes.
    if (!model || !mvView) return;
    const cv::Size2d framebuffer = mvView->framebufferSize();
    if (std::min(framebuffer.width, framebuffer.height) <= 0) return;
    // Must come first: currentConversionData asserts that there is a drawer and reads its size to
    // place the strokes.
    createOverlayDrawerFromModelIfRequired(model);
    auto layout = layoutModelFromModel(*model);
    // Checked before the strokes are made, so mismatched lists fail here and not in the data
    // creator.
    verifyValidityOfModel(*layout);
    auto creator = screen_.brushControlFactory()->makeBrushOverlayDataCreator();
    MVAssert(creator);
    overlayDrawer_->setStrokes(creator->strokesFromModel(*layout, currentConversionData()));
    overlayDrawer_->setBrushRandomStateSeeds(layout->brushRandomStateSeeds());
    overlayDrawer_->setBlendMode(model->blendMode());
    overlayDrawer_->setTinted(model->tinted());
    // The panel is tinted in the feature's colour, whatever tint the overlay model names.
    const MVVector4 color =
        mv_mvVector(qv_colorForCategory(screen_.model()->featureCategory()).value_or(pf::Color::white()));
    // The drawer takes three components; the colour's fourth is dropped, and how visible the panel
    // is depends on the opacity the fade sets.
    overlayDrawer_->setTintColor(MVVector3{color.x, color.y, color.z});
}

// Makes a drawer only when there is none or the background differs, so a model that changes just
// its strokes or blend mode keeps the existing texture.
void QVFeatureBrushControls::createOverlayDrawerFromModelIfRequired(const std::shared_ptr<QVBrushOverlayModel>& model) {
    MVAssert(model, "model");
    auto layout = layoutModelFromModel(*model);
    const std::shared_ptr<QVBrushOverlayBackgroundModel>& background = layout->backgroundModel();
    MVAssert(background, "backgroundModel");
    // The framebuffer size is not part of this comparison. A resize therefore has to clear
    // backgroundModel_ first, as mvViewFramebufferChangeEvent does, or the old size would stay.
    if (overlayDrawer_ && backgroundModel_ && background->isEqual(*backgroundModel_)) return;
    const auto& mvView = screen_.mvView();
    const cv::Size2d framebuffer = mvView->framebufferSize();
    const double sliderHeight = qv_valueSliderHeight(brushOverlayMetricsScreen(*mvView));
    // Pixels, rounded up. The layout's height and the slider's height are scaled together: 100 and
    // 40 at a scale of 2 give 280, while the width is the framebuffer's own.
    const cv::Size size(int(std::ceil(framebuffer.width)),
                        int(std::ceil((layout->brushOverlayHeight() + sliderHeight) * mvView->contentScaleFactor())));
    auto factory = screen_.brushControlFactory();
    auto creator = factory->makeBrushOverlayDataCreator();
    MVAssert(creator);
    auto drawer = factory->makeBrushOverlayDrawer(creator->backgroundTextureWithSize(size, *layout));
    MVAssert(drawer);
    // A rebuilt panel looks as the one it replaces; the first one waits, invisible, for a brush.
    if (overlayDrawer_) {
        drawer->setBrush(overlayDrawer_->brush());
        drawer->setOpacity(overlayDrawer_->opacity());
    } else {
        drawer->setBrush(nullptr);
        drawer->setOpacity(0);
    }
    overlayDrawer_ = std::move(drawer);
    // Remembered together with the drawer, as the next call compares against the background this
    // drawer was built from.
    backgroundModel_ = background;
}

std::shared_ptr<QVBrushOverlayLayoutModel> QVFeatureBrushControls::layoutModelFromModel(
    const QVBrushOverlayModel& model) const {
    // Uses the view's frame, not the framebuffer; a frame of 400 by 800 asks for the layout for
    // 0.5. The assertion also keeps the division away from a zero height.
    const pf::Rect frame = screen_.mvView()->frame();
    MVAssert(frame.size.width > 0 && frame.size.height > 0);
    auto layout = model.layoutModelForAspectRatio(frame.size.width / frame.size.height);
    MVAssert(layout);
    return layout;
}

// Key frames and random seeds are both required and pair up one to one. Sample point counts are
// optional; when given, there must be exactly two key frames and, by the last check, as many
// counts as seeds, hence two.
void QVFeatureBrushControls::verifyValidityOfModel(const QVBrushOverlayLayoutModel& model) {
    const auto& keyFrames = model.keyFrames();
    const auto& seeds = model.brushRandomStateSeeds();
    const auto& samplePoints = model.numberOfSamplePoints();
    // These two checks come first because the ones below read through both optionals.
    MVAssert(keyFrames.has_value(), "model.keyFrames");
    MVAssert(seeds.has_value(), "model.brushRandomStateSeeds");
    MVAssert(keyFrames->size() == seeds->size(), "model.keyFrames.count == model.brushRandomStateSeeds.count");
    MVAssert(!samplePoints || keyFrames->size() == 2,
             "Limiting number of sample points but key frames do not specify a linear segment.");
    MVAssert(!samplePoints || samplePoints->size() == seeds->size(),
             "!model.numberOfSamplePoints || model.numberOfSamplePoints.count == model.brushRandomStateSeeds.count");
}

// Tells the data creator how overlay widths relate to the framebuffer and which rectangle the
// strokes may use. Needs a drawer, whose size it reads.
QVBrushOverlayConversionData QVFeatureBrushControls::currentConversionData() const {
    const auto& mvView = screen_.mvView();
    MVAssert(overlayDrawer_ && mvView);
    const cv::Size2d framebuffer = mvView->framebufferSize();
    const cv::Size2d overlay = overlayDrawer_->overlaySize();
    // The strokes stay clear of the value slider at the top of the panel.
    const double h = qv_valueSliderHeight(brushOverlayMetricsScreen(*mvView)) * mvView->contentScaleFactor();
    return QVBrushOverlayConversionData{framebuffer.width / overlay.width,
                                        pf::Rect{{0, h}, {framebuffer.width, overlay.height - h}}};
}

// --- Drawing.

void QVFeatureBrushControls::drawOverlay() {
    // The flag is raised by the first frame of a fade in and lowered by a fade out, so a hidden
    // panel costs no drawing.
    if (!shouldDrawOverlay_) return;
    // Catches up when the model could not be applied earlier, for example while the framebuffer
    // was still empty.
    if (!overlayDrawer_ || brushControlValueAbsent(overlayDrawer_->strokes())) {
        auto* provider = dynamic_cast<QVBrushOverlayModelProvider*>(overlayModelProvider_.get());
        applyOverlayModel(provider ? provider->brushOverlayModel() : nullptr);
    }
    // Still null when there is no overlay model or the canvas has no size yet.
    if (!overlayDrawer_) return;
    performOverlayDrawing();
}

void QVFeatureBrushControls::performOverlayDrawing() {
    auto context = MVGLContext::currentContext();
    // Drawing needs a current context, so this has to run while the canvas is being rendered or
    // with its context made current.
    MVAssert(context);
    const cv::Size2d overlay = overlayDrawer_->overlaySize();
    const cv::Size2d framebuffer = screen_.mvView()->framebufferSize();
    // The canvas clips its content to its inset; the panel spans the whole framebuffer width.
    context->executeAndPreserveState([&](MVGLContext& gl) {
        // Changed inside executeAndPreserveState, so the canvas gets its own scissor setting back
        // afterwards.
        gl.setScissorTestEnabled(false);
        overlayDrawer_->drawInRect(cv::Rect2d(0, 0, overlay.width, overlay.height), framebuffer);
    });
}

// --- Overlay mode.

void QVFeatureBrushControls::enterOverlayMode() {
    // Hides the object highlighting while the panel shows; exitOverlayMode brings it back, so the
    // two calls belong together.
    if (auto highlighting = screen_.highlightingView()) highlighting->setHidden(true);
    // Given before the fade starts, so that the first visible frame already shows the current
    // brush.
    if (overlayDrawer_) overlayDrawer_->setBrush(visualizableBrushOverlayBrush());
    fadeOverlayWithMode(0);
}

// Also ends the strength mode. The drawer keeps its last brush, since the next entry sets a new
// one.
void QVFeatureBrushControls::exitOverlayMode() {
    if (auto highlighting = screen_.highlightingView()) highlighting->setHidden(false);
    fadeOverlayWithMode(1);
    screen_.brushControlItemDeselected();
}

void QVFeatureBrushControls::brushPreview() {
    if (overlayDrawer_) overlayDrawer_->setBrush(visualizableBrushOverlayBrush());
    // The panel is painted as part of the canvas, so a new brush shows only once the canvas
    // redraws.
    if (const auto& mvView = screen_.mvView()) mvView->setNeedsDisplay();
}

// Like enterOverlayMode, but with the mask's strength preview brush in place of the target's
// brush. Without a mask behaviour nothing is hidden or faded.
void QVFeatureBrushControls::enterStrengthOverlayMode() {
    const auto& mask = screen_.maskBehavior();
    if (!mask) return;
    if (auto highlighting = screen_.highlightingView()) highlighting->setHidden(true);
    if (overlayDrawer_) overlayDrawer_->setBrush(mask->strengthPreviewBrush());
    fadeOverlayWithMode(0);
}

void QVFeatureBrushControls::strengthPreview() {
    const auto& mask = screen_.maskBehavior();
    if (!mask) return;
    if (overlayDrawer_) overlayDrawer_->setBrush(mask->strengthPreviewBrush());
    if (const auto& mvView = screen_.mvView()) mvView->setNeedsDisplay();
}

// Calls the setter with the default of the same behaviour: for "brushSize" that is
// setBrushSize(defaultBrushSize()). Without a behaviour only the redraw is requested.
void QVFeatureBrushControls::resetParameter(void (QVBrushControlBehavior::*set)(double),
                                            double (QVBrushControlBehavior::*defaultValue)() const) {
    if (behavior_) ((*behavior_).*set)(((*behavior_).*defaultValue)());
    if (const auto& mvView = screen_.mvView()) mvView->setNeedsDisplay();
}

// Mode 0 fades the panel in; any other value hides it within a single frame.
void QVFeatureBrushControls::fadeOverlayWithMode(int mode) {
    // Two running animations would both write the opacity, so the earlier one is stopped first.
    if (overlayAnimation_) overlayAnimation_->stopAnimation();
    // Starting from the present opacity keeps a fade that interrupts another from jumping.
    const double start = overlayDrawer_ ? overlayDrawer_->opacity() : 0;
    const double target = mode == 0 ? 1 : 0;
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    overlayAnimation_ = MVAnimation::animationWithBlock([weakScreen, mode, start, target](double, double t) {
        auto screen = weakScreen.lock();
        if (!screen) return false;
        QVFeatureBrushControls& controls = screen->brushControls();
        // Stays 1 when hiding, so the first frame already sets opacity 0 and ends the animation.
        double b = 1;
        if (mode == 0) {
            controls.shouldDrawOverlay_ = true;
            b = std::clamp(t / kBrushOverlayFadeInDuration, 0.0, 1.0);
        }
        // Linear blend from start to target: fading in from 0.4, at t = 0.02 b is 0.4 and the
        // opacity is 0.4 · 1 + 0.6 · 0.4 = 0.64.
        if (controls.overlayDrawer_) controls.overlayDrawer_->setOpacity(b * target + (1 - b) * start);
        if (b >= 1) {
            // Lowered only after the opacity has reached 0; the redraw requested below then leaves
            // the panel out.
            if (mode != 0) controls.shouldDrawOverlay_ = false;
            // The manager holds the animation through this frame.
            controls.overlayAnimation_ = nullptr;
        }
        if (const auto& mvView = screen->mvView()) mvView->setNeedsDisplay();
        // True asks for another frame. Fading in ends once b reaches 1; a screen that is gone ends
        // the animation above.
        return b < 1;
    });
}
