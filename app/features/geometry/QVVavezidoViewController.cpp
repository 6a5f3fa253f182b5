/*
 * Drives a screen that edits one photo quad on a canvas rendered by a QVVavezidoProcessor. Item
 * handlers, registered by name in describe, write settings to the processor and then ask the view
 * to render its content again. The processor publishes each new output texture, and an observer
 * stores it as canvasTexture_ and puts it in the view. Gestures switch the view to direct drawing
 * while they run and back to content rendering when they end. A second observer reselects the quad
 * whenever the selection becomes empty. Most methods fetch the processor afresh and do nothing
 * when there is none.
 */
#include "app/features/geometry/QVVavezidoViewController.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/screen/QVPickedColor.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/validation/QVFeatureContentTransformationValidator.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"

namespace {
// No zoom and no pan: the canvas always shows the whole output.
constexpr unsigned kVavezidoNoNavigation = 4;
}  // namespace

QVVavezidoViewController::QVVavezidoViewController(std::shared_ptr<QVSession> session,
                                                   std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVVavezidoViewController::modelPlistPath() const {
    // A missing plist gives an empty path, not an error.
    return pf::Bundle::main().pathForResource("QVVavezidoFeatureModel", "plist").value_or("");
}

// The validator is built here because it needs this processor's dimensions provider. Until this
// has run, objectTransformationValidator returns null, and a newly created processor always gets a
// new validator with it.
std::shared_ptr<MVImageProcessor> QVVavezidoViewController::createImageProcessor() {
    auto processor = std::make_shared<QVVavezidoProcessor>(imageProcessorInputTexture(), kContentMaxDimension);
    validator_ = QVFeatureContentTransformationValidator::make(processor->dimensionsProvider());
    return processor;
}

// Null when there is no image processor or when it has another type, so callers have to check the
// result before using it.
std::shared_ptr<QVVavezidoProcessor> QVVavezidoViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVVavezidoProcessor>(imageProcessor());
}

void QVVavezidoViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    if (interactionBehavior()) interactionBehavior()->setEnforcedNavigationMode(kVavezidoNoNavigation);
    // Taps and long presses neither deselect nor reselect the quad.
    if (auto selection = objectSelectionHandler()) selection->setIgnoreUserGestures(true);
    // With no item behaviour active the canvas's touches move the quad: the object interaction is
    // the screen's default one.
    auto objectInteraction = std::dynamic_pointer_cast<QVFeatureInteractionProvider>(objectInteractionBehavior());
    if (interactionBehavior() && objectInteraction)
        interactionBehavior()->setDefaultInteractionProvider(objectInteraction);
    // The photo stays selected: undo, redo and a new ratio replace the content quad, which takes
    // the selection with it, and nothing else could select the new one. Once the replacement has
    // settled, the new quad is selected again.
    if (auto behavior = objectInteractionBehavior()) {
        // The observer and the queued block both hold the screen weakly, so neither keeps it
        // alive. If the screen is gone by the time the block runs, lock gives null and nothing is
        // selected.
        std::weak_ptr<QVVavezidoViewController> weak =
            std::static_pointer_cast<QVVavezidoViewController>(shared_from_this());
        selectionObservation_ =
            qv_observe(*behavior, "hasSelectedObjects", [weak](const pf::Value&, const pf::Value& selected) {
                // Only the change to "nothing selected" matters. The selection made by
                // selectContentQuadIfNeeded reports true and stops here, so the two don't trigger
                // each other in a loop.
                if (selected.boolValue()) return;
                pf::DispatchQueue::main()->async([weak] {
                    if (auto screen = weak.lock()) screen->selectContentQuadIfNeeded();
                });
            });
    }
}

void QVVavezidoViewController::selectContentQuadIfNeeded() {
    auto selection = objectSelectionHandler();
    auto processor = featureProcessor();
    // The state is checked again here because the call from the observer arrives later through the
    // main queue. By then something may already be selected, and that selection is left alone.
    if (!selection || !processor || selection->hasSelectedObjects() || !isViewLoaded()) return;
    auto objects = processor->objectsHandler()->objects();
    // The front object is taken as the content quad. An empty list leaves the screen without a
    // selection.
    if (!objects.empty()) selection->selectObject(objects.front());
}

void QVVavezidoViewController::viewDidAppear(bool animated) {
    QVFeatureViewController::viewDidAppear(animated);
    // The observer from viewDidLoad only answers a selection that has become empty, so the first
    // selection is made here. A repeated appearance with the quad still selected changes nothing.
    selectContentQuadIfNeeded();
}

std::vector<std::uint64_t> QVVavezidoViewController::hiddenStateBarItems() const {
    return {QVStateBarItemCompare};
}

std::shared_ptr<QVObjectTransformationValidation> QVVavezidoViewController::objectTransformationValidator() const {
    return validator_;
}

std::vector<QVObjectDefaultSnapperType> QVVavezidoViewController::defaultSnappers() const {
    return {QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter),
            QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90),
            QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAspect)};
}

void QVVavezidoViewController::setupImageProcessorObservers() {
    auto processor = featureProcessor();
    if (!processor) return;
    // The observation is stored in the screen itself, so a strong capture could keep the screen
    // alive through its own member.
    std::weak_ptr<QVVavezidoViewController> weakSelf = self<QVVavezidoViewController>();
    // A new ratio or orientation makes a new output texture: the canvas shows the new one.
    outputObservation_ = qv_observeWithInitial(*processor, "output", [weakSelf](const pf::Value&, const pf::Value& value) {
        auto screen = weakSelf.lock();
        if (!screen) return;
        // A null output is passed on as a null texture, which clears canvasTexture_.
        auto texture = value.isNull() ? nullptr : value.objectAs<MVTexture>();
        screen->replaceFeatureTextureWith(texture);
    });
}

void QVVavezidoViewController::replaceFeatureTextureWith(const std::shared_ptr<MVTexture>& texture) {
    // The base's feature texture has the photo's size; the canvas has its own, so the screen keeps
    // the processor's output as its result.
    canvasTexture_ = texture;
    // With a null texture the view keeps the content it had, while canvasTexture_ is already
    // cleared. If there is no view yet, the texture is only stored.
    if (texture && mvView()) mvView()->replaceContentWith(texture);
}

// The texture passed in is ignored. The processor runs once more before output() is read, so the
// accepted result includes settings changed since the last render. Without a processor the last
// canvasTexture_ is handed on.
void QVVavezidoViewController::acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>&) {
    auto processor = featureProcessor();
    if (!processor) return QVFeatureViewController::acceptChangesWithEditedTexture(canvasTexture_);
    processor->process();
    QVFeatureViewController::acceptChangesWithEditedTexture(processor->output());
}

void QVVavezidoViewController::setNeedsDisplayContent() {
    if (mvView()) mvView()->setNeedsDisplayContent();
}

// ---- Gestures ----

void QVVavezidoViewController::objectTransformationBegan() {
    // Direct drawing has to be on before the redraw is requested, so that the first frame of the
    // gesture already uses it. objectTransformed then only requests redraws and never a content
    // render.
    setProcessToScreen(true);
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVVavezidoViewController::objectTransformed() {
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVVavezidoViewController::objectTransformationEnded() {
    QVFeatureViewController::objectTransformationEnded();
    // Direct drawing goes off before the content is requested, so that the final placement is
    // rendered into the output texture and not just drawn to the screen.
    setProcessToScreen(false);
    setNeedsDisplayContent();
}

// ---- Items ----

void QVVavezidoViewController::ratioItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    auto ratio = pf::Boxing<QVAspectRatio>::unbox(selectable->value());
    // The unboxed ratio is optional and is dereferenced on the next line, so an item whose value
    // is not a QVAspectRatio is treated as a programming error.
    MVParameterAssert(ratio.has_value(), "The ratio item %s carries no aspect ratio", item->key().c_str());
    // Picking the current ratio again returns before the reset, so the user's placement of the
    // photo survives a repeated tap.
    if (*ratio == processor->aspectRatio()) return;
    processor->setAspectRatio(*ratio);
    processor->resetDefaultObjectToAspectFit();
    setNeedsDisplayContent();
}

void QVVavezidoViewController::ratioItemToggled(const std::shared_ptr<QVFeatureItem>&) {
    auto processor = featureProcessor();
    if (!processor) return;
    processor->setIsRatioInversed(!processor->isRatioInversed());
    // The old placement belonged to the canvas before the inversion, so the quad is fitted again.
    // Unlike ratioItemSelected there is no early return, because a toggle always changes the
    // value.
    processor->resetDefaultObjectToAspectFit();
    setNeedsDisplayContent();
}

void QVVavezidoViewController::colorSelected() {
    // Only the background type changes here; the pattern's name, rotations and colour stay as they
    // were.
    if (auto processor = featureProcessor())
        processor->setBackgroundType(QVVavezidoBackground(QVVavezidoBackgroundPattern));
    setNeedsDisplayContent();
}

void QVVavezidoViewController::blurSelected() {
    if (auto processor = featureProcessor()) {
        processor->setBackgroundType(QVVavezidoBackground(QVVavezidoBackgroundContent));
        // patternItemSelected returns early when the picked name equals the stored one. If the old
        // name were kept here, picking that same pattern after the blur would leave the blurred
        // background in place.
        processor->resetPatternModelName();
    }
    setNeedsDisplayContent();
}

void QVVavezidoViewController::patternItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    const auto name = QVPatternModels::patternNameOfItemValue(selectable->value(), item->keyPath());
    // A value that gives no pattern name is ignored. Picking the current pattern again is ignored
    // too, which keeps the rotations and colour the user has set for it.
    if (!name || *name == processor->patternModelName()) return;
    processor->setBackgroundType(QVVavezidoBackground(QVVavezidoBackgroundPattern));
    processor->setPatternModelName(*name);
    // Runs after the new name is set, because the default rotations and the suggested colour are
    // asked from the processor for its current pattern.
    resetPattern();
    setNeedsDisplayContent();
}

void QVVavezidoViewController::patternItemToggled(const std::shared_ptr<QVFeatureItem>&) {
    if (auto processor = featureProcessor()) processor->setPatternRotations(processor->patternRotations() + 1);
    setNeedsDisplayContent();
}

void QVVavezidoViewController::patternItemReset(const std::shared_ptr<QVFeatureItem>&) {
    resetPattern();
    setNeedsDisplayContent();
}

// Makes no render request itself; both callers follow it with setNeedsDisplayContent.
void QVVavezidoViewController::resetPattern() {
    auto processor = featureProcessor();
    if (!processor) return;
    processor->setPatternRotations(processor->defaultPatternRotations());
    processor->setColor(processor->suggestedPatternColor());
}

void QVVavezidoViewController::frameValueChangeBegan() {
    if (auto processor = featureProcessor()) processor->setFastRendering(true);
}

void QVVavezidoViewController::frameValueChangeEnded() {
    // Fast rendering goes off before the render request below, otherwise the frame that stays on
    // screen would be a fast one.
    if (auto processor = featureProcessor()) processor->setFastRendering(false);
    // The last frame of the drag at full quality.
    setNeedsDisplayContent();
}

// ---- Colour picker ----

void QVVavezidoViewController::colorPickerColorChangeBegan(QVColorPickerViewController& picker) {
    QVFeatureViewController::colorPickerColorChangeBegan(picker);
    if (auto processor = featureProcessor()) processor->setFastRendering(true);
}

void QVVavezidoViewController::colorPickerColorChangeEnded(QVColorPickerViewController& picker) {
    // The end mirrors the beginning in reverse: full rendering is restored first, so the base
    // class's closing work already runs with it.
    if (auto processor = featureProcessor()) processor->setFastRendering(false);
    QVFeatureViewController::colorPickerColorChangeEnded(picker);
    setNeedsDisplayContent();
}

void QVVavezidoViewController::colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) {
    // Only red, green and blue are passed on; the picked alpha is dropped.
    const MVVector3 rgb{float(color.red), float(color.green), float(color.blue)};
    // The pointer may be null when there is no processor. A render is requested only when the
    // helper returns true.
    if (qv_setPickedColorOnProcessor(*this, featureProcessor().get(), pf::Boxing<MVVector3>::box(rgb)))
        setNeedsDisplayContent();
}

void QVVavezidoViewController::describe(pf::ClassDescription<QVVavezidoViewController>& d) {
    using C = QVVavezidoViewController;
    // An object that is not a QVFeatureItem becomes null. The selection handlers return on it, and
    // the toggle and reset handlers never read their argument.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVVavezidoViewController>(session, navigationState);
        });
    // The names are matched as strings, so renaming a method does not rename its handler. A
    // trailing colon marks the handlers that receive the item.
    d.handler("ratioItemSelected:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.ratioItemSelected(item(o)); });
    d.handler("ratioItemToggled:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.ratioItemToggled(item(o)); });
    d.handler("colorSelected", [](C& c) { c.colorSelected(); });
    d.handler("blurSelected", [](C& c) { c.blurSelected(); });
    d.handler("patternItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemSelected(item(o)); });
    d.handler("patternItemToggled:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemToggled(item(o)); });
    d.handler("patternItemReset:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemReset(item(o)); });
    // The three sliders share one pair of methods, registered under six names. For "frameWidth"
    // these are "frameWidthValueChangeBegan" and "frameWidthValueChangeEnded".
    for (const char* key : {"frameWidth", "opacity", "frameCornerRadius"}) {
        d.handler(std::string(key) + "ValueChangeBegan", [](C& c) { c.frameValueChangeBegan(); });
        d.handler(std::string(key) + "ValueChangeEnded", [](C& c) { c.frameValueChangeEnded(); });
    }
}
