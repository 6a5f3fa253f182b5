/*
 * Runs the mixer screen: it turns chosen photos into the processor's front, lets the user move and
 * bend that front, paint its mask and pick a blend mode, and finally bakes or discards it. A
 * chosen photo is loaded by the processor, and only its success rebuilds what depends on the
 * front: the mask behaviour, the undo history and the movable quad. A drag switches the screen to
 * direct drawing and its end switches back. Canvas touches go to the front unless a mask tool is
 * active, and the tools work on a disabled placeholder until a front exists.
 */
#include "app/features/compose/QVMixerViewController.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRotatedRect.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/highlighting/QVObjectHighlightingView.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/validation/QVTransformationValidator.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"

namespace {
// The mask tools' brush modes: painting the front back in, and erasing along its edges.
constexpr std::uint64_t kMixerAddBrushMode = 1;
constexpr std::uint64_t kMixerEraseBrushMode = 2;
}  // namespace

QVMixerViewController::QVMixerViewController(std::shared_ptr<QVSession> session,
                                             std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

// When the bundle has no such resource the result is an empty path, not an error.
std::filesystem::path QVMixerViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVMixerFeatureModel", "plist").value_or("");
}

// The current front and mask are passed on, yet the new processor drops them and starts without a
// front. flattenMix relies on this and clears an asset name that was carried over.
std::shared_ptr<MVImageProcessor> QVMixerViewController::createImageProcessor() {
    auto current = featureProcessor();
    return std::make_shared<QVMixerProcessor>(imageProcessorInputTexture(), current ? current->frontTexture() : nullptr,
                                              current ? current->maskTexture() : nullptr, featureTexture(),
                                              insertionRegionProvider());
}

std::shared_ptr<QVMixerProcessor> QVMixerViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVMixerProcessor>(imageProcessor());
}

// Made on first use, which must come after the canvas view exists. The screen has to keep it: the
// processor holds it only weakly and has no render quad once it is gone.
std::shared_ptr<QVObjectInsertionRegionProvider> QVMixerViewController::insertionRegionProvider() {
    if (!insertionRegionProvider_) {
        MVAssert(mvView() != nullptr, "self.mvView");
        insertionRegionProvider_ = QVObjectInsertionRegionProvider::make(mvView());
    }
    return insertionRegionProvider_;
}

void QVMixerViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    validator_ = QVTransformationValidator::make(mvView());
    // With no tool chosen the canvas's touches select and move the front: the object interaction
    // is the screen's default one. A mask tool takes the canvas over while it is selected.
    auto objectInteraction = std::dynamic_pointer_cast<QVFeatureInteractionProvider>(objectInteractionBehavior());
    if (interactionBehavior() && objectInteraction)
        interactionBehavior()->setDefaultInteractionProvider(objectInteraction);
}

// Without a front the result is the back, whatever blend mode and opacity are set, so the answer
// is settled before the base class is asked.
bool QVMixerViewController::imageProcessorAtPassthroughState() const {
    auto processor = featureProcessor();
    if (processor && !processor->frontAsset()) return true;
    return QVFeatureViewController::imageProcessorAtPassthroughState();
}

std::shared_ptr<QVObjectTransformationValidation> QVMixerViewController::objectTransformationValidator() const {
    return validator_;
}

std::vector<QVObjectDefaultSnapperType> QVMixerViewController::defaultSnappers() const {
    return {QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter),
            QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90),
            QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAspect)};
}

// Both observations run their block at once with the present value, so the highlight and the mask
// match the processor straight away. The blocks hold the screen weakly, since the screen itself
// stores the observations.
void QVMixerViewController::setupImageProcessorObservers() {
    auto processor = featureProcessor();
    if (!processor) return;
    std::weak_ptr<QVMixerViewController> weakSelf = self<QVMixerViewController>();
    activeObjectObservation_ = qv_observeWithInitial(
        *processor, "objectsHandler.activeObject", [weakSelf](const pf::Value&, const pf::Value& value) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            auto highlighting = screen->highlightingView();
            if (!highlighting) return;
            // With no active object the highlight loses its quad and so stops following the front.
            highlighting->setQuad(value.isNull() ? nullptr : value.objectAs<MVQuad>());
        });
    // A new front (or none) changes the pass-through answer: the processor's input model moved
    // away from (or back to) its defaults without a framework value change, so the screen
    // re-reads it and tells its observers (the mask's enabling, compare and flatten). The mask
    // takes strokes exactly while a front is shown.
    frontAssetObservation_ =
        qv_observeWithInitial(*processor, "frontAsset", [weakSelf](const pf::Value&, const pf::Value&) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            auto processor = screen->featureProcessor();
            if (processor)
                screen->setImageProcessorAtDefaultState(processor->defaultInputModel() == processor->inputModel());
            // The answer is computed on demand and not stored, so the change block is empty and
            // serves only to notify.
            screen->changeValue("imageProcessorAtPassthroughState", [] {});
            // The field is read directly because the accessor would create the placeholder
            // behaviour just to set its state.
            if (screen->mixerMaskBehavior_) screen->mixerMaskBehavior_->setIsEnabled(screen->isMaskEnabled());
        });
}

void QVMixerViewController::setNeedsDisplayContent() {
    if (mvView()) mvView()->setNeedsDisplayContent();
}

// ---- Mask ----

std::shared_ptr<QVMaskBehavior> QVMixerViewController::mixerMaskBehavior() {
    if (!mixerMaskBehavior_ && mvView()) {
        // A stand-in until the first front: the tools and the strength have a behaviour, which is
        // disabled and so paints nothing.
        mixerMaskBehavior_ = QVMaskBehavior::initWithMask(MVTexture::byteRedTextureWithSize({1, 1}), mvView());
        mixerMaskBehavior_->setIsEnabled(false);
    }
    return mixerMaskBehavior_;
}

// A behaviour is tied to one mask texture, and each loaded front brings a new mask, so this runs
// again after every successful load. It must not be called before the processor has a mask.
std::shared_ptr<QVMaskBehavior> QVMixerViewController::createMaskBehavior() {
    auto processor = featureProcessor();
    MVAssert(processor && processor->maskTexture(), "self.featureProcessor.maskTexture");
    auto behavior = QVMaskBehavior::initWithMask(processor->maskTexture(), mvView());
    behavior->setDelegate(self<QVMaskBehaviorDelegate>());
    behavior->setEdgeAvoidingTexture(processor->frontTexture());
    // The accessor supplies the placeholder when there is no earlier behaviour, so a strength
    // chosen before the first front is kept, as is one chosen for the previous front.
    if (auto previous = mixerMaskBehavior()) behavior->setBrushStrength(previous->brushStrength());
    mixerMaskBehavior_ = behavior;
    behavior->setIsEnabled(isMaskEnabled());
    behavior->fillMask();
    return behavior;
}

// Strokes are mapped onto the quad the front is drawn into, not the larger highlighted one, so
// that they land on the pixels under the finger. Null without a front.
std::shared_ptr<MVRotatedRect> QVMixerViewController::canvasRectInContentCoordinates() {
    auto processor = featureProcessor();
    return processor ? processor->rotatedRectFromRenderQuad() : nullptr;
}

std::optional<double> QVMixerViewController::canvasZoomScale() {
    auto processor = featureProcessor();
    // scaleFactor answers NaN when the front is missing; returning no value keeps that NaN out of
    // the brush's size.
    if (!processor || !processor->frontTexture()) return std::nullopt;
    return processor->scaleFactor();
}

// Used by both tools, which differ only in the brush mode. Before the first front this activates
// the disabled placeholder, so the tool can be chosen but paints nothing.
void QVMixerViewController::activateMask(std::uint64_t brushMode) {
    auto behavior = mixerMaskBehavior();
    if (!behavior || !interactionBehavior()) return;
    behavior->setBrushMode(brushMode);
    interactionBehavior()->setActiveBehavior(behavior);
}

void QVMixerViewController::eraseSelected() {
    activateMask(kMixerEraseBrushMode);
}

void QVMixerViewController::addSelected() {
    activateMask(kMixerAddBrushMode);
}

void QVMixerViewController::eraseDeselected() {
    // With no active behaviour the canvas falls back to the default set in viewDidLoad, and
    // touches move the front again.
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(nullptr);
}

void QVMixerViewController::addDeselected() {
    eraseDeselected();
}

// ---- The front photo ----

void QVMixerViewController::setAssetLoadingInProgress(bool inProgress) {
    // The flag is kept even without a progress behaviour, because the loading blocks use it to
    // show and hide the progress only once.
    assetLoadingInProgress_ = inProgress;
    auto progress = progressAnimationBehavior();
    if (!progress) return;
    progress->setDimming(inProgress, true);
    if (inProgress)
        progress->showProgressAnimated(true);
    else
        progress->hideProgressAnimated(true);
}

void QVMixerViewController::photosItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
    auto processor = featureProcessor();
    if (!photo || !photo->assetFront() || !processor) return;
    // Choosing the photo that is already the front would load it again and lose its mask and undo
    // steps, so it is ignored.
    if (processor->frontAsset() && processor->frontAsset()->isEqual(*photo->assetFront())) return;
    // Otherwise the next display would begin at the fraction the previous load ended with.
    if (auto progress = progressAnimationBehavior()) progress->setProgress(0, false);
    // Read before the load starts; by the time the completion runs, the processor already names
    // the new photo.
    const bool hadFront = processor->frontAsset() != nullptr;
    auto screen = self<QVMixerViewController>();
    processor->setFrontAsset(
        photo->assetFront(),
        [screen](double fraction) {
            // The progress appears with the first report, so a load that reports none never dims
            // the screen. If photo A has shown it and B supersedes A, A's completion does not run;
            // B finds the flag set and its completion hides the progress.
            if (!screen->assetLoadingInProgress_) screen->setAssetLoadingInProgress(true);
            if (auto progress = screen->progressAnimationBehavior()) progress->setProgress(fraction, true);
        },
        [screen, hadFront](bool success, const std::optional<pf::Error>& error) {
            if (screen->assetLoadingInProgress_) screen->setAssetLoadingInProgress(false);
            // A failure leaves the earlier front, mask and undo history as they were; only the
            // alert is shown.
            if (!success) {
                MVLogError("Image loading failed: %s", error ? qv_errorCauseDescription(*error).c_str() : "(no error)");
                screen->showLoadFailedError();
                return;
            }
            auto processor = screen->featureProcessor();
            if (!processor) return;
            const auto& undo = screen->featureUndoBehavior();
            // The old provider must be unregistered before createMaskBehavior replaces the field,
            // after which it could no longer be reached here.
            if (undo && screen->mixerMaskBehavior_) undo->unregisterProvider(screen->mixerMaskBehavior_->undoProvider());
            auto behavior = screen->createMaskBehavior();
            if (undo) {
                undo->registerProvider(behavior->undoProvider());
                // Steps recorded so far belong to the previous front and its mask, so undoing them
                // would not fit the new one.
                undo->reset();
            }
            // Only a first front starts from normal blending at full opacity. A replacement keeps
            // the mode and opacity chosen for the photo before it.
            if (!hadFront) {
                processor->setBlendMode(QVMixerBlendMode(QVMixerBlendModeNormal));
                processor->setFrontOpacity(processor->defaultFrontOpacity());
            }
            // Holds because the processor sets the quad before it reports success.
            MVAssert(processor->objectsHandler()->objects().size() == 1,
                     "self.featureProcessor.objectsHandler.objects.count == 1");
            // This swaps the handler's object, so it has to come before the selection; otherwise
            // the selected object would be the one just removed.
            screen->useTransformableQuad();
            if (auto selection = screen->objectSelectionHandler())
                selection->selectObject(processor->objectsHandler()->objects().front());
            screen->setNeedsDisplayContent();
        });
}

// The processor creates a plain quad, which is exchanged here for one the user can drag. The
// vertices are the same, so the targets already given to the engine processors remain right.
void QVMixerViewController::useTransformableQuad() {
    auto processor = featureProcessor();
    const auto objects = processor->objectsHandler()->objects();
    MVAssert(!objects.empty() && objects.front() == processor->quad(),
             "self.featureProcessor.objectsHandler.objects.firstObject == self.featureProcessor.quad");
    auto quad = processor->quad();
    auto transformable = MVQuad::quadWithVerticesOfQuad<QVTransformableQuad>(quad);
    // The front is drawn smaller than its highlighted quad, so snapping is given the provider's
    // factor between the two.
    transformable->setSnappableVerticesConversionFactor(
        insertionRegionProvider()->highlightingQuadToRenderQuadConversionFactor());
    // The front is bent by its corners: a drag that starts near a corner moves that corner alone.
    transformable->setPerspectiveTransform(true);
    transformable->setCoordinateConverter(mvView());
    if (auto highlighting = highlightingView()) highlighting->setShowCornerCircles(true);
    processor->objectsHandler()->replaceObject(quad, transformable);
}

void QVMixerViewController::showLoadFailedError() {
    // The alert takes the feature's own category, or Tools when the model or its category is
    // absent.
    const QVCategory category =
        model() && model()->featureCategory() ? *model()->featureCategory() : QVCategory(QVCategoryTools);
    presentViewController(QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(category), true);
}

void QVMixerViewController::blendingItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    auto mode = pf::Boxing<QVMixerBlendMode>::unbox(selectable->value());
    // An item without a mode is an error in the feature model, not in the user's input, hence the
    // assertion instead of a quiet return.
    MVParameterAssert(mode.has_value(), "The blending item %s carries no blend mode", item->key().c_str());
    // Choosing the current mode again needs no redraw.
    if (*mode == processor->blendMode()) return;
    processor->setBlendMode(*mode);
    setNeedsDisplayContent();
}

// ---- Moving the front ----

void QVMixerViewController::objectTransformationBegan() {
    // Set before the switch to screen drawing, so the first frame of the drag already uses the
    // small working size and, in Seamless, bypasses the output.
    if (auto processor = featureProcessor()) processor->setFrontMoves(true);
    setProcessToScreen(true);
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVMixerViewController::objectTransformed() {
    // Not a repetition of the call made at the start: with true the processor also reads the quad
    // again, which is how each step of the drag reaches the mixer and the clone.
    if (auto processor = featureProcessor()) processor->setFrontMoves(true);
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVMixerViewController::objectTransformationEnded() {
    QVFeatureViewController::objectTransformationEnded();
    // The processor must be at rest before the content is redrawn, or the lasting result would be
    // solved at 64 × 64 instead of 256 × 256.
    if (auto processor = featureProcessor()) processor->setFrontMoves(false);
    setProcessToScreen(false);
    setNeedsDisplayContent();
}

// ---- Items and selection ----

bool QVMixerViewController::itemRequiringSelectionUpdate(const QVFeatureItemPtr& item) const {
    // Limited to the top-level items of the Tools category; choosing one of their subitems leaves
    // the selection alone.
    return item && selectedCategory() && selectedCategory()->key() == "Tools" && !isSubitem(*item);
}

void QVMixerViewController::itemSelected(const QVFeatureItemPtr& item) {
    QVFeatureViewController::itemSelected(item);
    if (!itemRequiringSelectionUpdate(item)) return;
    auto selection = objectSelectionHandler();
    // Remembers whether the front was selected, so that closing the tool does not select a front
    // the user had left unselected.
    storedSelectionState_ = selection && selection->hasSelectedObjects();
    if (selection) selection->deselectAllObjects();
}

void QVMixerViewController::itemDeselected(const QVFeatureItemPtr& item) {
    QVFeatureViewController::itemDeselected(item);
    if (!itemRequiringSelectionUpdate(item) || !storedSelectionState_) return;
    storedSelectionState_ = false;
    auto processor = featureProcessor();
    auto selection = objectSelectionHandler();
    // The front may have been removed while the tool was open, for example with the trash button,
    // so there may be nothing to select again.
    if (processor && selection && !processor->objectsHandler()->objects().empty())
        selection->selectObject(processor->objectsHandler()->objects().front());
}

// ---- State bar ----

void QVMixerViewController::stateBarViewItemPressed(QVStateBarView& stateBar, std::uint64_t item) {
    auto processor = featureProcessor();
    const bool ignoredWhileMoving = item == QVStateBarItemUndo || item == QVStateBarItemRedo ||
                                    item == QVStateBarItemTrash || item == QVStateBarItemFlatten;
    // These four buttons would change or remove the front in the middle of a drag. Other items
    // still reach the base class while the front moves.
    if (processor && processor->frontMoves() && ignoredWhileMoving) return;
    if (item == QVStateBarItemFlatten) {
        flattenMix();
        return;
    }
    QVFeatureViewController::stateBarViewItemPressed(stateBar, item);
}

void QVMixerViewController::flattenMix() {
    // Comes first, since the steps below work on the processor and selection that flattening
    // leaves behind.
    flattenPressed();
    // The new processor dropped the front's textures; an input model carried over from the old one
    // must not leave it naming that front, or the screen would look mixed with nothing to mix.
    if (auto processor = featureProcessor(); processor && processor->frontAsset())
        processor->setFrontAsset(std::shared_ptr<pf::Object>());
    // The recorded steps concern a front that is now part of the back and can no longer be
    // changed.
    if (const auto& undo = featureUndoBehavior()) undo->reset();
    if (!model()) return;
    auto photos = std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath("Photos"));
    if (!photos) return;
    // The strip's photo is baked into the back now. Opening the category reselects the strip's
    // selected item, which would load that photo again as a new front a moment later.
    // The screen hears of the deselection only when the photo is its selected item.
    const bool photoIsSelectedItem = selectedItem() && selectedItem()->superitem() == photos;
    if (auto toolbars = toolbarsViewController())
        toolbars->deselectSelectedSubitemInItemCollection(photos, photoIsSelectedItem);
    selectItem(photos);
}

void QVMixerViewController::trashPressed() {
    auto processor = featureProcessor();
    // Repeats the check of the state bar for calls that reach this method another way.
    if (!processor || processor->frontMoves()) return;
    QVFeatureViewController::trashPressed();
    // The form with blocks is needed although none are given: it also cancels a running load,
    // which the plain setter does not, so a photo still loading cannot appear after the removal.
    processor->setFrontAsset(nullptr, nullptr, nullptr);
    if (const auto& undo = featureUndoBehavior()) undo->reset();
    hideStateBarItem(QVStateBarItemTrash);
    if (auto selection = objectSelectionHandler()) selection->deselectAllObjects();
    // Closes an open mask tool, whose mask went with the front, and returns the canvas to its
    // default interaction.
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(nullptr);
    setNeedsDisplayContent();
}

void QVMixerViewController::replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>&) {
    // A restored snapshot leaves the back as it is.
}

// No new processor is made, because it would start without the front's textures, and those come
// only from a load.
void QVMixerViewController::recreateImageProcessor() {
    resetImageProcessor();
}

void QVMixerViewController::resetImageProcessor() {
    // The front asset is left out because its default is null, and storing that would drop the
    // textures and the quad. Blend mode, opacity and quad return to their defaults for the same
    // front.
    if (auto processor = featureProcessor()) processor->resetInputModelExceptKeys({"frontAsset"});
}

void QVMixerViewController::describe(pf::ClassDescription<QVMixerViewController>& d) {
    using C = QVMixerViewController;
    // An object of another type becomes null here, and the handlers that take an item return early
    // on null.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVMixerViewController>(session, navigationState);
        });
    // The handlers are found by these strings, so a method can be renamed freely, while a changed
    // string must also change wherever the name is used.
    d.handler("photosItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.photosItemSelected(item(o)); });
    d.handler("blendingItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.blendingItemSelected(item(o)); });
    d.handler("eraseSelected", [](C& c) { c.eraseSelected(); });
    d.handler("eraseDeselected", [](C& c) { c.eraseDeselected(); });
    d.handler("addSelected", [](C& c) { c.addSelected(); });
    d.handler("addDeselected", [](C& c) { c.addDeselected(); });
}
