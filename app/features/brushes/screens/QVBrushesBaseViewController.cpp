/*
 * Runs the parts common to brush painting: a canvas that strokes land on, a tool mode, and a
 * processor that owns the brushes. Picking a brush item flows through selectBrushForItem, which
 * files away the brush being left, chooses a remembered or screen-adjusted model, hands it to the
 * processor and switches the mode. The mode then decides both what a finger does
 * (defaultInteraction) and which brush the canvas gets (currentBrush). viewDidLoad has to run
 * before painting, since it makes the canvas behaviour; until then defaultInteraction falls back
 * to the framework's.
 */
#include "app/features/brushes/screens/QVBrushesBaseViewController.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVDeviceHardware.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/brushes/processors/QVBrushesProcessor.h"
#include "app/features/brushes/screens/QVBrushScreenScale.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/Device.h"

namespace {
constexpr const char* kBrushesBaseCanvasProviderName = "QVBrushesBaseCanvasBehavior";
constexpr const char* kBrushesBaseBrushToolKeyPath = "Tools.Brush";

std::shared_ptr<QVBrushWrapperModel> brushesBaseWrapperOfItem(const QVFeatureItemPtr& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    return selectable ? selectable->value().objectAs<QVBrushWrapperModel>() : nullptr;
}
}  // namespace

QVBrushesBaseViewController::QVBrushesBaseViewController(std::shared_ptr<QVSession> session,
                                                         std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

void QVBrushesBaseViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    createCanvasBehavior();
    currentBrushModels_.clear();
    createNoBrushInteraction();
}

const std::shared_ptr<MVTexture>& QVBrushesBaseViewController::canvasTexture() {
    if (!canvasTexture_) canvasTexture_ = createCanvasTexture();
    return canvasTexture_;
}

std::shared_ptr<MVTexture> QVBrushesBaseViewController::createCanvasTexture() {
    MVRaiseAssertion(
        "createCanvasTexture", __PRETTY_FUNCTION__, __FILE__, __LINE__,
        MVStringWithFormat("%s is an abstract method and should be implemented in a subclass.", __PRETTY_FUNCTION__));
}

void QVBrushesBaseViewController::canvasBehaviorResetToInitialState(QVCanvasBehavior&) {
    MVRaiseAssertion(
        "canvasBehaviorResetToInitialState", __PRETTY_FUNCTION__, __FILE__, __LINE__,
        MVStringWithFormat("%s is an abstract method and should be implemented in a subclass.", __PRETTY_FUNCTION__));
}

// The delegate call made inside initWithCanvas arrives before canvasBehavior_ is assigned, so
// canvasBehaviorResetToInitialState must work with the behaviour passed to it and not with
// canvasBehavior(). The texture and the scaling factor both go through canvasTexture(); C++ leaves
// the order of the two arguments open, and the lazy getter gives both the same texture either way.
void QVBrushesBaseViewController::createCanvasBehavior() {
    // The behaviour asks the screen at once for the canvas's initial state.
    canvasBehavior_ = QVCanvasBehavior::initWithCanvas(canvasTexture(), canvasToContentScalingFactor(), mvView(),
                                                       self<QVCanvasBehaviorDelegate>());
    canvasBehavior_->setPlaybackProviderName(std::string(kBrushesBaseCanvasProviderName));
    if (featureUndoBehavior()) featureUndoBehavior()->registerProvider(canvasBehavior_);
    // The state bar hides while a stroke passes under it.
    if (auto hider = stateBarHider()) canvasBehavior_->attachListener(hider);
}

void QVBrushesBaseViewController::createNoBrushInteraction() {
    noBrushInteraction_ = QVFeatureInteraction::make(0);
}

// Sizes are held as doubles so that the ratios keep their fractions. An input of 3000 x 2001 on a
// canvas of 1500 x 1000 gives (2 + 2.001) * 0.5 = 2.0005. Neither canvas side may be zero.
double QVBrushesBaseViewController::canvasToContentScalingFactor() {
    const cv::Size2d input = imageProcessorInputTexture()->size();
    const cv::Size2d canvas = canvasTexture()->size();
    return (input.width / canvas.width + input.height / canvas.height) * 0.5;
}

void QVBrushesBaseViewController::setMode(std::uint64_t mode) {
    if (mode == mode_) return;
    // The write goes through changeValue so that observers of "mode", and of "interaction" which
    // depends on it, hear of the switch; the test above keeps a repeated mode silent.
    changeValue("mode", [&] { mode_ = mode; });
}

std::shared_ptr<QVBrushesProcessor> QVBrushesBaseViewController::featureProcessor() const {
    // Looked up on each call because the framework can replace the processor; null when there is
    // none or it is of another class.
    return std::dynamic_pointer_cast<QVBrushesProcessor>(imageProcessor());
}

std::shared_ptr<QVFeatureInteraction> QVBrushesBaseViewController::defaultInteraction() const {
    if (mode_ != kModeNone && canvasBehavior_) return canvasBehavior_->interaction();
    if (noBrushInteraction_) return noBrushInteraction_;
    return QVFeatureViewController::defaultInteraction();
}

std::shared_ptr<MVBrush> QVBrushesBaseViewController::currentBrush() {
    auto processor = featureProcessor();
    if (!processor) return nullptr;
    switch (mode_) {
        case kModeBrush: return processor->brush();
        case kModeEraser: return processor->eraser();
        default: return nullptr;
    }
}

pf::Result<std::shared_ptr<MVBrush>> QVBrushesBaseViewController::brushWithModel(
    const std::shared_ptr<QVBrushModel>& model) {
    auto processor = featureProcessor();
    MVAssert(processor, "A brush screen paints through a brushes processor");
    return processor->brushWithModel(model);
}

bool QVBrushesBaseViewController::brushesItemSelected(const QVFeatureItemPtr& item) {
    if (!selectBrushForItem(item)) return false;
    // Selected only after the brush is in place, so a brush that cannot be made leaves the tool as
    // it was. A feature model without this item still paints, as selectBrushForItem has already
    // set the mode.
    if (auto tool = model()->itemForKeyPath(kBrushesBaseBrushToolKeyPath)) selectItem(tool);
    return true;
}

bool QVBrushesBaseViewController::selectBrushForItem(const QVFeatureItemPtr& item) {
    auto wrapper = brushesBaseWrapperOfItem(item);
    MVParameterAssert(wrapper && wrapper->brushModel(), "The brush item's value must be a QVBrushWrapperModel");
    auto processor = featureProcessor();
    MVAssert(processor, "A brush screen paints through a brushes processor");
    // The brush being left is remembered as it is now, under its identifier.
    if (const auto& brush = processor->brush()) {
        // Saving comes before the lookup below, so tapping the brush already in use finds the
        // state just stored and keeps the user's settings. A brush without an identifier is not
        // remembered.
        if (auto current = qv_currentModel(*brush); current && current->identifier())
            currentBrushModels_[*current->identifier()] = current;
    }
    auto adjusted = adjustedModel(wrapper->brushModel());
    std::shared_ptr<QVBrushModel> model = adjusted;
    if (adjusted->identifier()) {
        // A remembered model is used as it stands, without the screen's factor: on a pad, a scale
        // of 0.5 with factor 1.2 starts at 0.6, and coming back gives 0.6 again, not 0.72.
        if (auto found = currentBrushModels_.find(*adjusted->identifier()); found != currentBrushModels_.end())
            model = found->second;
    }
    if (!processor->configureBrushWithModel(model)) return false;
    setMode(kModeBrush);
    return true;
}

std::shared_ptr<QVBrushModel> QVBrushesBaseViewController::adjustedModel(
    const std::shared_ptr<QVBrushModel>& model) const {
    auto device = pf::Device::currentDevice();
    // Without a device profile the screen counts as no pad, and the item's model is used unscaled.
    const bool pad = device && mv_isPadIdiom(*device);
    auto adjusted = qv_brushModelAdjustedToScreen(model, brushScaleFactor(), pad);
    // The item models were checked against their brushes when the feature model was read.
    MVAssert(adjusted.ok(), "The brush model does not fit its brush: %s",
             adjusted ? "" : adjusted.error().description().c_str());
    return std::move(adjusted).value();
}

void QVBrushesBaseViewController::describe(pf::ClassDescription<QVBrushesBaseViewController>& d) {
    using C = QVBrushesBaseViewController;
    d.property("mode", [](const C& c) { return static_cast<double>(c.mode()); });
    d.property("canvasBehavior", [](const C& c) { return c.canvasBehavior(); });
    d.dependentKey("interaction", {"mode"});
    d.handler("brushSelected", [](C& c) { c.brushSelected(); });
    d.handler("brushDeselected", [](C& c) { c.brushDeselected(); });
    d.handler("eraseSelected", [](C& c) { c.eraseSelected(); });
    d.handler("eraseDeselected", [](C& c) { c.eraseDeselected(); });
    d.handler("brushesItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& item) {
        c.brushesItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
}
