/*
 * Connects the urban feature's screen to its processor: item and colour picker handlers set
 * processor values and then ask the view to redraw. Painting takes another path: the canvas
 * behaviour and the processor hold the same half-size texture, so strokes change the threshold
 * mask without a processor setter being called. Selecting a brush item builds the brush from that
 * item's model and makes the canvas behaviour active. During strokes and colour changes the
 * controller switches processing to the screen, and switches it back when they end.
 */
#include "app/features/tone/QVUrbanViewController.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRandom.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/tone/QVFilmLookScreens.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/Injector.h"

namespace {

// The condition names the part of the model that failed, such as "model.brushType", so the log
// shows which check refused it.
pf::Error urbanBrushModelError(const std::string& condition) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "Invalid brush model: " + condition);
}

}  // namespace

QVUrbanViewController::QVUrbanViewController(std::shared_ptr<QVSession> session,
                                             std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVUrbanViewController::modelPlistPath() const {
    // If the bundle lacks the plist, the result is an empty path.
    return pf::Bundle::main().pathForResource("QVUrbanFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVUrbanViewController::createImageProcessor() {
    // canvasTexture() goes in as the threshold mask and maskTexture() as the user's mask. The two
    // are not interchangeable: the first shifts the threshold, the second mixes the result with
    // the input.
    return std::make_shared<QVUrbanProcessor>(imageProcessorInputTexture(), featureTexture(), canvasTexture(),
                                              maskTexture());
}

std::shared_ptr<QVUrbanProcessor> QVUrbanViewController::featureProcessor() const {
    // Null when there is no processor or it is of another type; callers test for this before use.
    return std::dynamic_pointer_cast<QVUrbanProcessor>(imageProcessor());
}

void QVUrbanViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    // Runs after the base class has loaded, as it uses the view, the input texture and the undo
    // behaviour.
    createCanvasBehavior();
}

// Created on first use, because both createImageProcessor and createCanvasBehavior ask for it and
// must get the same texture whichever runs first. Odd sides round up, so that the last column or
// row of the photo is covered: 4001×3000 gives 2001×1500.
const std::shared_ptr<MVTexture>& QVUrbanViewController::canvasTexture() {
    if (!canvasTexture_) {
        const cv::Size2d size = imageProcessorInputTexture()->size();
        canvasTexture_ =
            MVTexture::byteRedTextureWithSize({std::ceil(size.width / 2), std::ceil(size.height / 2)});
    }
    return canvasTexture_;
}

void QVUrbanViewController::createCanvasBehavior() {
    // This aliasing pointer shares the controller's ownership but points to its delegate base.
    // shared_from_this() needs the controller to be held by a shared_ptr already, as the
    // initializer in describe() ensures.
    auto delegate = std::shared_ptr<QVCanvasBehaviorDelegate>(shared_from_this(), this);
    // Photo pixels are halved to reach threshold-mask pixels.
    canvasBehavior_ = QVCanvasBehavior::initWithCanvas(canvasTexture(), 2.0, mvView(), delegate);
    // Named before it is registered, so the undo behaviour receives a provider that already has
    // its name.
    canvasBehavior_->setPlaybackProviderName(std::string(kCanvasProviderName));
    if (featureUndoBehavior()) featureUndoBehavior()->registerProvider(canvasBehavior_);
}

// ---- Brushes ----

void QVUrbanViewController::createBrushForSelectedItem() {
    // Dropped first, so that a failure below leaves no brush rather than the previous item's.
    brush_.reset();
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(selectedItem());
    auto wrapper = selectable ? selectable->value().objectAs<QVBrushWrapperModel>() : nullptr;
    // A missing item, wrapper or model is passed on as null, and brushWithModel turns it into an
    // error; every failure is thus logged in one place.
    auto brush = brushWithModel(wrapper ? wrapper->brushModel() : nullptr);
    if (!brush) {
        MVLogError("Urban: no brush for %s: %s", selectedItem() ? selectedItem()->keyPath().c_str() : "(none)",
                   qv_errorCauseDescription(brush.error()).c_str());
        return;
    }
    brush_ = std::move(brush).value();
}

pf::Result<std::shared_ptr<MVBrush>> QVUrbanViewController::brushWithModel(const std::shared_ptr<QVBrushModel>& model) {
    // Models come from recorded strokes too: a broken one is an error, never a raise.
    if (!model) return urbanBrushModelError("model");
    if (!model->brushType()) return urbanBrushModelError("model.brushType");
    auto injector = pf::Injector::defaultInjector();
    auto random = injector ? injector->get<MVRandom>() : nullptr;
    // Covers both a missing injector and one that supplies no generator, so the brush gets a
    // random source in either case.
    if (!random) random = std::make_shared<MVRandom>();
    auto brush = qv_brushWithRandom(std::move(random), model);
    if (!brush) return brush.error();
    // Only this kind of brush is given the photo; the cast is null for the others, which are
    // returned as they were built.
    if (auto edgeAvoiding = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(*brush))
        edgeAvoiding->setInputTexture(imageProcessorInputTexture());
    return brush;
}

void QVUrbanViewController::brushSelected() {
    createBrushForSelectedItem();
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(canvasBehavior_);
}

void QVUrbanViewController::brushDeselected() {
    brush_.reset();
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(nullptr);
}

// Both brushes share one path, since they differ only in the model their item carries. That model
// is read from selectedItem(), which must therefore already be the chosen item when the handler
// runs.
void QVUrbanViewController::brush1Selected() { brushSelected(); }
void QVUrbanViewController::brush1Deselected() { brushDeselected(); }
void QVUrbanViewController::brush2Selected() { brushSelected(); }
void QVUrbanViewController::brush2Deselected() { brushDeselected(); }

void QVUrbanViewController::clearColorBrushesSelected() {
    // The behaviour exists only after viewDidLoad; before that there is no canvas to clear.
    if (!canvasBehavior_) return;
    canvasBehavior_->clearWithColor(kThresholdMaskClearColor, true);
    mvView()->setNeedsDisplayContent();
}

// ---- Blend mode and texture ----

void QVUrbanViewController::blendingItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    if (!processor || !selectable) return;
    auto mode = pf::Boxing<QVUrbanBlendMode>::unbox(selectable->value());
    // An item whose value is not a blend mode is ignored, and choosing the current mode again
    // causes no redraw.
    if (!mode || processor->blendMode() == *mode) return;
    processor->setBlendMode(*mode);
    mvView()->setNeedsDisplayContent();
}

void QVUrbanViewController::textureItemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    if (!processor) return;
    const std::optional<std::string> name = qv_itemImageName(item);
    // No texture never counts as the texture in use: choosing it again applies it again.
    if (processor->urbanTextureName() && processor->urbanTextureName() == name) return;
    // A new name raises the opacity to 1. Because of the return above, choosing the texture in use
    // again keeps an opacity the user has lowered, say to 0.4. An item without an image name
    // removes the texture.
    processor->setUrbanTextureName(name);
    mvView()->setNeedsDisplayContent();
}

void QVUrbanViewController::textureItemToggled(const QVFeatureItemPtr&) {
    auto processor = featureProcessor();
    if (!processor) return;
    // Each toggle adds a quarter turn: 0, 90, 180, 270. After the last there is no next value, so
    // value_or starts again at 0.
    processor->setUrbanRotation(
        processor->urbanRotation().enumWithNextValue().value_or(QVUrbanRotation(QVUrbanRotation0)));
    mvView()->setNeedsDisplayContent();
}

// ---- The canvas behaviour's delegate ----

void QVUrbanViewController::canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) {
    behavior.clearWithColor(kThresholdMaskClearColor, false);
}

void QVUrbanViewController::canvasBehaviorStrokeStarted(QVCanvasBehavior&) { setProcessToScreen(true); }

void QVUrbanViewController::canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior&,
                                                                    const std::vector<std::shared_ptr<MVRotatedRect>>&) {
    // Each step of a stroke asks only for setNeedsDisplay(); setNeedsDisplayContent() waits until
    // the stroke has ended.
    mvView()->setNeedsDisplay();
}

void QVUrbanViewController::canvasBehaviorStrokeEnded(QVCanvasBehavior&) {
    // Undoes the switch made in canvasBehaviorStrokeStarted, and does so before the content is
    // asked for again.
    setProcessToScreen(false);
    mvView()->setNeedsDisplayContent();
}

// ---- Colours ----

void QVUrbanViewController::colorPickerColorChangeBegan(QVColorPickerViewController& picker) {
    // The base class is told first here and last in colorPickerColorChangeEnded, so the on-screen
    // processing lies inside the base's own begin and end.
    QVFeatureViewController::colorPickerColorChangeBegan(picker);
    setProcessToScreen(true);
}

void QVUrbanViewController::colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) {
    auto item = selectedColorItem();
    auto processor = featureProcessor();
    if (!item || !processor) return;
    const auto& keyPath = item->targetObjectValueKeyPath();
    // The key path names the processor property to set, for example "belowThresholdColor", so one
    // handler serves both colours. An item without a path changes nothing.
    if (!keyPath || keyPath->empty()) return;
    const MVVector4 rgba = mv_mvVector(color);
    // Alpha is dropped because the processor's two colours have three components.
    const MVVector3 rgb{rgba.x, rgba.y, rgba.z};
    // A refused value is logged and returns before the redraw.
    if (auto status = processor->setValueForKey(pf::Boxing<MVVector3>::box(rgb), *keyPath); !status.ok()) {
        MVLogError("Urban: colour for %s refused: %s", keyPath->c_str(), qv_errorCauseDescription(status.error()).c_str());
        return;
    }
    mvView()->setNeedsDisplay();
}

void QVUrbanViewController::colorPickerColorChangeEnded(QVColorPickerViewController& picker) {
    setProcessToScreen(false);
    mvView()->setNeedsDisplayContent();
    QVFeatureViewController::colorPickerColorChangeEnded(picker);
}

void QVUrbanViewController::describe(pf::ClassDescription<QVUrbanViewController>& d) {
    using C = QVUrbanViewController;
    // Handlers receive a plain object; one that is not a feature item becomes null.
    // blendingItemSelected returns on null, and textureItemToggled does not look at its argument.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVUrbanViewController>(session, navigationState);
        });
    d.handler("brush1Selected", [](C& c) { c.brush1Selected(); });
    d.handler("brush1Deselected", [](C& c) { c.brush1Deselected(); });
    d.handler("brush2Selected", [](C& c) { c.brush2Selected(); });
    d.handler("brush2Deselected", [](C& c) { c.brush2Deselected(); });
    d.handler("clearColorBrushesSelected", [](C& c) { c.clearColorBrushesSelected(); });
    // Names ending in a colon take the item as an argument; those above take none.
    d.handler("blendingItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.blendingItemSelected(item(o)); });
    d.handler("textureItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.textureItemSelected(item(o)); });
    d.handler("textureItemToggled:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.textureItemToggled(item(o)); });
}
