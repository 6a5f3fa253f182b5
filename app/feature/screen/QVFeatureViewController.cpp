/*
 * Builds a feature screen from its model and joins the parts that do its work: views, processing,
 * values, history, items, mask and the rest. viewDidLoad runs one fixed build order, after which
 * the screen is mostly a switchboard: toolbars, canvas, behaviours and undo call it as their
 * delegate, and it hands each call to the part concerned. The parts reach one another through the
 * screen, so its accessors give them the current processor, model and selection. The model's
 * bindings sit in the application's default injector while the screen is in use and are taken out
 * on rejection, on a failed build or at destruction. A flatten replaces the processor through the
 * same creation and validation steps as the build.
 */
#include "app/feature/screen/QVFeatureViewController.h"

#include <functional>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/behaviors/QVDrawerMutexBehavior.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVSliderIndicatorBehavior.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/collections/QVFeatureBrushControlItemCollection.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/screen/brushes/QVBrushControlFactory.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/feature/views/QVSliderIndicatorView.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/modules/QVFeatureModule.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/utilities/QVTurnByTurnRelease.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/storage/playback/QVFlattenPlaybackStep.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarHidingBehavior.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Window.h"

// A feature screen's opening: the model, the injection module and the build order that composes
// the parts; the delegate calls the screen receives, each handed to the part that does the work.

QVFeatureViewController::QVFeatureViewController(std::shared_ptr<QVSession> session,
                                                 std::shared_ptr<QVNavigationState> initialNavigationState)
    : session_(std::move(session)), initialNavigationState_(std::move(initialNavigationState)) {}

QVFeatureViewController::~QVFeatureViewController() {
    // The background work uses this screen's processor: it ends before the processor goes.
    presentation_->drain();
    accept_->endInBackground();
    // A screen dropped without accept or reject (its owner went, or the build failed) must not
    // leave its bindings in the application's injector.
    restoreInjector();
    // What frees a photo's memory goes in later turns, a part a turn: the processor with its
    // textures, the screen's own textures and the view with its render target. Nothing of this
    // screen reaches them any more; freed here with the views, a collage of large photos held
    // the main thread for over 100 ms as its screen went. A processor whose own work has the
    // view's context out on the GPU queue goes now: it drains that work as it goes, and the
    // context is back on this thread when the screen has gone.
    const auto context = mvView() ? mvView()->context() : nullptr;
    // The pointer is reset on the spot, so this screen's hold on the processor ends here and is
    // not carried into the staged release below. A missing view gives no context, and the staged
    // release then takes everything.
    if (context && MVContextLoan::isContextLent(*context)) processing_->takeProcessor().reset();
    // The owners are moved out of the parts here, while the parts still exist; the members' own
    // destruction follows after this body.
    QVTurnByTurnRelease::release({processing_->takeProcessor(), processing_->takeOutputTexture(),
                                  processing_->takeFlattenedTexture(), mask_->takeTexture(), views_->takeMvView()});
}

void QVFeatureViewController::describe(pf::ClassDescription<QVFeatureViewController>& d) {
    qv_describeInteraction(d);
    // The names registered here are a contract with code that uses strings: QVFeatureStateBar
    // observes "imageProcessorAtPassthroughState", "maskBehavior.maskAtSimpleState" and
    // "featureUndoBehavior.canUndo". A renamed property has to be renamed there too, and the
    // compiler will not notice if it is not.
    d.property("imageProcessorAtPassthroughState",
               [](const QVFeatureViewController& c) { return c.imageProcessorAtPassthroughState(); });
    d.property("showOriginal", [](const QVFeatureViewController& c) { return c.showOriginal(); });
    d.handler("objectInteractionMVViewFramebufferChangeEvent:",
              [](QVFeatureViewController& c, const std::shared_ptr<pf::Object>& event) {
                  c.objectInteractionMVViewFramebufferChangeEvent(event);
              });
    QVFeatureBrushControls::describe(d);
    d.property("featureUndoBehavior", [](const QVFeatureViewController& c) { return c.featureUndoBehavior(); });
    d.property("maskBehavior", [](const QVFeatureViewController& c) { return c.maskBehavior(); });
    // The dependent key makes a change of the passthrough state count as a change of this property
    // as well, so an observer of isMaskEnabled needs no second observation.
    d.property("isMaskEnabled", [](const QVFeatureViewController& c) {
         return c.isMaskEnabled();
     }).dependentKey("isMaskEnabled", {"imageProcessorAtPassthroughState"});
    d.property("flattenedTexture", [](const QVFeatureViewController& c) { return c.flattenedTexture(); });
    // The input is derived and has no setter here. Declaring the dependence on flattenedTexture is
    // what tells its observers that a flatten has given the processor a new input.
    d.property("imageProcessorInputTexture", [](const QVFeatureViewController& c) {
         return c.imageProcessorInputTexture();
     }).dependentKey("imageProcessorInputTexture", {"flattenedTexture"});
    // These handlers are found by name and not called directly, so the strings have to match the
    // names that are looked up at run time.
    d.handler("wipeSelected", [](QVFeatureViewController& c) { c.wipeSelected(); });
    d.handler("applySelected", [](QVFeatureViewController& c) { c.applySelected(); });
    d.handler("fillSelected", [](QVFeatureViewController& c) { c.fillSelected(); });
    d.handler("clearSelected", [](QVFeatureViewController& c) { c.clearSelected(); });
    d.handler("maskItemSelected:", [](QVFeatureViewController& c, const std::shared_ptr<pf::Object>& item) {
        // An object that is no feature item turns into null here, so maskItemSelected can be
        // handed a null item.
        c.maskItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
}

// --- The subclass contract.

std::filesystem::path QVFeatureViewController::modelPlistPath() const {
    // There is no path to return here, so a subclass has to override this before its view loads:
    // createFeatureModel calls it near the start of the build.
    MVRaiseAssertion(
        "modelPlistPath", __PRETTY_FUNCTION__, __FILE__, __LINE__,
        MVStringWithFormat("%s is an abstract method and should be implemented in a subclass.", __PRETTY_FUNCTION__));
}

std::shared_ptr<MVImageProcessor> QVFeatureViewController::createImageProcessor() {
    MVRaiseAssertion(
        "createImageProcessor", __PRETTY_FUNCTION__, __FILE__, __LINE__,
        MVStringWithFormat("%s is an abstract method and should be implemented in a subclass.", __PRETTY_FUNCTION__));
}

// --- Building.

void QVFeatureViewController::viewDidLoad() {
    // The base class loads first, because the build order adds containers and views to what it
    // sets up.
    QVViewController::viewDidLoad();
    try {
        runBuildOrder();
    } catch (...) {
        // A failed build is a programming error, but the application's injector outlives it.
        restoreInjector();
        // Thrown on after the clean-up, so whoever loads the view still learns of the failure. The
        // screen is then only partly built. The destructor calls restoreInjector again, which
        // finds nothing left to do.
        throw;
    }
}

// The order carries weight: the output texture exists before the canvas is set up with it; the
// mask texture before the subclass makes its processor; the processor before the behaviours that
// read it; the initial preset is applied before the default state is computed.
void QVFeatureViewController::runBuildOrder() {
    // The containers come first because the views and child controllers added later name a
    // container by its index.
    views_->createContainers(kContainerCount);
    createFeatureModel();
    // The injector module is made from the model, so the model has to be loaded by now. Whatever a
    // later step fetches from the default injector can then find this feature's bindings.
    createInjector();
    createHelperTextures();
    buildFeature();
    viewDidCreateFeatureViews();
    // Precedes the slider indicator, whose creation starts to observe this behaviour's
    // activeBehavior and registers nothing when it is missing.
    createInteractionBehavior();
    createFeatureUndoBehavior();
    createMaskTextureIfNeeded();
    createMaskBehaviorIfNeeded();
    addBrushControlCapabilitiesIfNeeded();
    // Ends in setImageProcessor, which runs here for the first time, before the preset, sync and
    // slider behaviours exist. The calls it makes to them are guarded for that reason.
    createAndValidateImageProcessor();
    createProcessorUndoBehavior();
    createHelpTopicProvider();
    createHelpDrawerBehavior();
    createPhotoDrawerBehaviorIfNeeded();
    createImageProcessorBehaviors();
    createToolTipsBehavior();
    createProgressAnimationBehavior();
    if (presetBehavior()) presetBehavior()->selectInitialPreset();
    // Input models are compared as a whole, so an initial preset that writes any value other than
    // the default makes this false although the user has touched nothing.
    setImageProcessorAtDefaultState(imageProcessor()->defaultInputModel() == imageProcessor()->inputModel());
    createTargetObjectsObservations();
    // Needs the undo behaviour, the model and the processor from the steps above: the listeners
    // pick their key paths by looking at them once, and report the first state of the buttons as
    // they are registered.
    createStateBarListeners();
    createStateBarHidingBehavior();
    createColorPickerIfNeeded();
    addObjectInteractionCapabilitiesIfNeeded();
    createDrawerMutexBehavior();
    createAvailabilityBehavior();
    createTutorialModeBehavior();
    listenForVisibleCollectionChanges();
    mvView()->setFramebufferDelegate(self<MVViewFramebufferDelegate>());
    // Asks for the first full render, now that processor, preset and mask are settled. Earlier
    // requests could have shown a state the later steps still change.
    mvView()->setNeedsDisplayContent();
    presentation_->noteBuiltTraits();
}

void QVFeatureViewController::createFeatureModel() {
    const std::filesystem::path path = modelPlistPath();
    auto dictionary = pf::PropertyList::readFile(path);
    // A file that cannot be read and a property list whose root is no dictionary end in the same
    // assertion, which names the path so that the faulty feature can be found.
    if (!dictionary.ok() || !dictionary->isDictionary())
        MVRaiseAssertion("dictionary", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                         MVStringWithFormat("Given plist path does not exist or contains invalid plist file: '%s'",
                                            path.string().c_str()));
    auto model = QVFeature::featureFromDictionary(*dictionary, path.string());
    // The model is stored before the check, and a failed result stores null. The assertion below
    // then stops the build, which matters because later steps use model_ without testing it.
    model_ = model.ok() ? *model : nullptr;
    if (!model.ok())
        MVRaiseAssertion(
            "model", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Error deserializing feature model: %s", model.error().description().c_str()));
}

void QVFeatureViewController::createInjector() {
    // The list is kept as a member so that restoreInjector can hand back the very same module
    // objects that were added.
    injectorModules_ = {std::make_shared<QVFeatureModule>(model_)};
    qv_addModules(*pf::Injector::defaultInjector(), injectorModules_);
    // Set only once the modules are in, so restoreInjector does not try to remove modules that
    // were never added.
    injectorInstalled_ = true;
}

void QVFeatureViewController::restoreInjector() {
    // The flag makes the call repeatable. Rejecting, a failed build and the destructor can each
    // ask for it on the same screen, and only the first call after an installation removes
    // anything.
    if (!injectorInstalled_) return;
    injectorInstalled_ = false;
    qv_removeModules(*pf::Injector::defaultInjector(), injectorModules_);
}

void QVFeatureViewController::reserveFeatureTextureStorage(const MVTexture& photo) {
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    // Without a GPU queue nothing is reserved, and the textures are simply made when they are
    // needed.
    if (!queue) return;
    const int width = photo.width(), height = photo.height();
    const MVGLPixelFormat format = photo.pixelFormat();
    // A masked feature's mask over the photo too: fresh storage of its size is zeroed page by page
    // on the thread that makes it, tens of milliseconds on the main thread at 12 megapixels.
    const cv::Size2d mask = QVFeatureMask::sizeForInput(photo.size());
    // The closure captures sizes and a format by value and not the photo, so the photo may go
    // before the queue gets to this work.
    queue->runAsync([width, height, format, mask] {
        MVGLTexturePool::reserve(width, height, format);
        // The mask size is held in doubles and the pool takes whole pixels, so the cast drops a
        // fraction: 750.5 becomes 750.
        MVGLTexturePool::reserve(static_cast<int>(mask.width), static_cast<int>(mask.height),
                                 QVFeatureMask::pixelFormat());
    });
}

void QVFeatureViewController::createHelperTextures() {
    processing_->createOutputTexture();
}

void QVFeatureViewController::createAndValidateImageProcessor() {
    // Used by the build and again by each flatten, so a subclass's createImageProcessor has to be
    // able to run more than once and give a processor that fits the input of the moment.
    setImageProcessor(createImageProcessor());
    const pf::Class* declared = model_->featureProcessorClass();
    const auto& processor = imageProcessor();
    // The classes have to be identical: a processor derived from the declared class is refused as
    // well. The check also catches a null processor and a model whose declared class was not
    // found, and the message prints "(null)" for a missing one.
    if (!processor || !declared || &processor->objectClass() != declared)
        MVRaiseParameterAssertion(
            "imageProcessor.class == model.featureProcessorClass", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat(
                "Created feature processor class %s does not equal to the class declared in the model %s",
                processor ? processor->objectClass().name().c_str() : "(null)",
                model_->featureProcessorClassName().value_or("(null)").c_str()));
}

void QVFeatureViewController::setImageProcessor(std::shared_ptr<MVImageProcessor> processor) {
    // The processor is stored before anything else, because the steps below read it back through
    // the screen. Informing the presets or the synchronisation first would attach them to the old
    // one.
    processing_->setProcessor(std::move(processor));
    values_->processorChanged();
    // Strokes draw to the screen only when the processor in use can.
    if (maskBehavior()) maskBehavior()->setUpdateScreenOnPaint(supportsScreenProcessing());
    setupImageProcessorObservers();
    updateProcessorObjectsHandlerIfNeeded();
    // The drag may already be active when the processor is replaced, and the indicator then has to
    // attach to the item again. During the build the indicator does not exist yet, and the call
    // does nothing.
    if (interactionBehavior()) updateSliderIndicatorBehaviorForBehavior(interactionBehavior()->activeBehavior());
}

void QVFeatureViewController::createImageProcessorBehaviors() {
    createAdjustBehavior();
    // The indicator looks at the active behaviour as soon as it is created, so it follows the drag
    // behaviour it may have to attach for. The presets and the synchronisation come after and read
    // the processor set earlier in the build.
    createSliderIndicatorBehavior();
    createPresetBehavior();
    createSyncBehavior();
}

void QVFeatureViewController::viewDidAppear(bool animated) {
    QVViewController::viewDidAppear(animated);
    // Waits for the appearance and not for the load, so the drawer opens on a screen the user can
    // already see.
    help_->openDrawerOnEntranceIfNeeded();
}

void QVFeatureViewController::helpDrawerBehaviorDidReleaseTopBar() {
    // Takes the top bar's taps back once the drawer lets go of it; otherwise accept and reject
    // would not reach the screen.
    if (topBar()) topBar()->setDelegate(self<QVFeatureTopBarViewDelegate>());
}

pf::Size QVFeatureViewController::sizeForPresetThumbnails() {
    // The table is built once, on the first call, and shared by every screen. The height is looked
    // up again on each call, so a different metrics screen gives a different size.
    static const pf::Dictionary sides = qv_heightTable({{480, 71}, {568, 71}, {667, 93}, {736, 85}});
    // One number serves as width and height, so the thumbnails are square: at a height of 667 the
    // side is 93.
    const double side = qv_floatForHeight(QVFeatureViews::metricsScreen(*view()), sides);
    return pf::Size{side, side};
}

void QVFeatureViewController::buildFeature() {
    // The subviews are made here, before any behaviour: the interaction, adjust and state bar
    // behaviours created later in the build take the canvas or the bar as an argument.
    buildTopBar();
    buildToolbarsViewController();
    buildMVView();
    buildStateBar();
    buildTutorialBar();
    buildPlaybackDescriptionView();
}

std::shared_ptr<pf::View> QVFeatureViewController::transitionScreenView() const {
    // Asks for the view only if it is loaded, so a transition that looks too early gets null and
    // does not set off the whole build.
    return viewIfLoaded();
}

std::shared_ptr<pf::View> QVFeatureViewController::transitionToolbarsView() const {
    return toolbarsViewController() ? toolbarsViewController()->viewIfLoaded() : nullptr;
}

std::shared_ptr<pf::View> QVFeatureViewController::transitionVisibleToolbarContentView() const {
    return toolbarsViewController() ? toolbarsViewController()->visibleToolbarContentView() : nullptr;
}

std::optional<QVCategory> QVFeatureViewController::transitionFeatureCategory() const {
    // Before the model is loaded there is no category, and the caller gets the same empty answer
    // as for a feature that declares none.
    return model_ ? model_->featureCategory() : std::nullopt;
}

// --- The history's texts and the undo behaviours' delegate calls, handed to the history.

std::optional<std::string> QVFeatureViewController::playbackDescriptionForAdjustmentOfItem(
    const QVFeatureItemPtr& item, const std::string& presentableValue) {
    // The text is made from a value the caller has already put into words. QVFeatureValues calls
    // this at both ends of a drag, so one item gives two descriptions, with the starting value and
    // with the final one.
    return history_->playbackDescriptionForAdjustmentOfItem(item, presentableValue);
}

std::optional<std::string> QVFeatureViewController::playbackDescriptionForResetOfItem(const QVFeatureItemPtr& item) {
    return history_->playbackDescriptionForResetOfItem(item);
}

std::optional<std::string> QVFeatureViewController::playbackDescriptionForToggleOfItem(const QVFeatureItemPtr& item) {
    return history_->playbackDescriptionForToggleOfItem(item);
}

std::optional<std::string> QVFeatureViewController::undoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item) {
    return history_->undoDescriptionForSelectionOfItem(item);
}

std::optional<std::string> QVFeatureViewController::redoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item) {
    return history_->redoDescriptionForSelectionOfItem(item);
}

std::optional<std::string> QVFeatureViewController::playbackDescriptionForSelectionOfSubItem(
    const QVFeatureItemPtr& item) {
    return history_->playbackDescriptionForSelectionOfSubItem(item);
}

QVFeatureItemPtr QVFeatureViewController::currentSelectableItemForItemCollection(
    const QVFeatureItemCollectionPtr& collection) {
    return history_->currentSelectableItemForItemCollection(collection);
}

void QVFeatureViewController::playFlattenStep(const std::shared_ptr<QVPlaybackStep>& step) {
    history_->playFlattenStep(step);
}

void QVFeatureViewController::playCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    history_->playCustomStep(step);
}

void QVFeatureViewController::replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>& texture) {
    history_->replaceImageProcessorInputTextureWithTexture(texture);
}

std::shared_ptr<pf::Object> QVFeatureViewController::presetItemWithUniqueIdentifier(
    const std::optional<std::string>& identifier) {
    return history_->presetItemWithUniqueIdentifier(identifier);
}

std::optional<std::string> QVFeatureViewController::uniqueIdentifierForPresetItem(
    const std::shared_ptr<pf::Object>& item) {
    return history_->uniqueIdentifierForPresetItem(item);
}

pf::Dictionary QVFeatureViewController::imageProcessorInputModel() {
    return history_->imageProcessorInputModel();
}

void QVFeatureViewController::setImageProcessorInputModel(const pf::Dictionary& model) {
    history_->setImageProcessorInputModel(model);
}

std::shared_ptr<pf::Object> QVFeatureViewController::imageProcessorPresetItem() {
    return history_->imageProcessorPresetItem();
}

void QVFeatureViewController::setImageProcessorPresetItem(const std::shared_ptr<pf::Object>& item) {
    history_->setImageProcessorPresetItem(item);
}

double QVFeatureViewController::imageProcessorPresetIntensity() {
    return history_->imageProcessorPresetIntensity();
}

void QVFeatureViewController::setImageProcessorPresetIntensity(double intensity) {
    history_->setImageProcessorPresetIntensity(intensity);
}

std::shared_ptr<MVTexture> QVFeatureViewController::imageProcessorInputTexture() {
    // The const view selects the other overload, which asks the processing part. Without it this
    // function would call itself without end.
    return std::as_const(*this).imageProcessorInputTexture();
}

void QVFeatureViewController::featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior&,
                                                                         const std::optional<std::string>&) {
    // Undo and redo prepare in the same way, so the direction and the description are dropped
    // here. The description is passed on only when the change is done.
    history_->historyWillChange();
}

void QVFeatureViewController::featureUndoBehaviorWillRedoWithDescription(QVFeatureUndoBehavior&,
                                                                         const std::optional<std::string>&) {
    history_->historyWillChange();
}

void QVFeatureViewController::featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior&,
                                                                        const std::optional<std::string>& description) {
    // Comes after the step has been applied, so what the history part reads from the screen now is
    // the restored state.
    history_->historyDidChange(description);
}

void QVFeatureViewController::featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior&,
                                                                        const std::optional<std::string>& description) {
    history_->historyDidChange(description);
}

void QVFeatureViewController::featureUndoBehaviorFailed(QVFeatureUndoBehavior&) {
    // No description or cause is passed on: the history part is told only that a step failed and
    // has to work from the screen's present state.
    history_->historyFailed();
}

// --- Calls handed to the parts.

void QVFeatureViewController::qv_addChildViewController(const std::shared_ptr<pf::ViewController>& child,
                                                        std::size_t toContainer) {
    views_->addChildViewController(child, toContainer);
}

void QVFeatureViewController::qv_addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) {
    views_->addSubview(view, toContainer);
}

std::shared_ptr<QVTransparentView> QVFeatureViewController::qv_containerView(std::size_t index) const {
    return views_->containerView(index);
}

void QVFeatureViewController::prepareForPresentation(const pf::Rect& bounds, std::function<void()> ready) {
    // The callback is moved on and not run here; when it is called is up to the presentation part.
    presentation_->prepare(bounds, std::move(ready));
}

void QVFeatureViewController::setToolbarsViewController(std::shared_ptr<QVToolbarsViewController> controller) {
    views_->setToolbarsViewController(std::move(controller));
}

void QVFeatureViewController::useCustomMaskBehaviorBrushModelProvider(
    const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& provider) {
    mask_->useCustomBrushModelProvider(provider);
}

std::shared_ptr<QVPhotoDrawerNavigationState> QVFeatureViewController::photoDrawerNavigationState() const {
    return drawers_->photoDrawerNavigationState();
}

void QVFeatureViewController::objectInteractionMVViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event) {
    objects_->framebufferChangeEvent(event);
}

// --- State.

void QVFeatureViewController::showProcessorAfterHistoryChange() {
    processing_->showAfterHistoryChange();
}

void QVFeatureViewController::setFlattenedTexture(std::shared_ptr<MVTexture> texture) {
    processing_->setFlattenedTexture(std::move(texture));
}

// --- The canvas: its content is the processing's, its gestures are reported on the event bus.

namespace {
// The canvas reports a gesture in a single call, while the bus expects a beginning and an end.
// Posting both in a row keeps listeners that pair the two events in balance.
void postFeatureScreenGesture(std::uint64_t gesture) {
    QVEventBus::post(QVGestureEvent::gestureBegan(gesture));
    QVEventBus::post(QVGestureEvent::gestureEnded(gesture));
}
}  // namespace

void QVFeatureViewController::mvViewUpdateContentInRect(MVView&, const cv::Rect2d& rect) {
    // Takes the same way as a direct call to updateDisplayedContentInRect, so there is one place
    // where content is rendered into the output texture.
    updateDisplayedContentInRect(rect);
}

void QVFeatureViewController::updateDisplayedContentInRect(const cv::Rect2d& rect) {
    processing_->updateContentInRect(rect);
}

bool QVFeatureViewController::mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>&,
                                                         const cv::Rect2d& visibleContentRect) {
    // The texture offered by the view is ignored: the processing part draws from its own state for
    // the visible rectangle, and its result tells the view whether it did.
    return processing_->drawProcessedContent(view, visibleContentRect);
}

bool QVFeatureViewController::updateDisplayedContentInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) {
    // This overload draws for a framebuffer of the given size and reports success, while the one
    // with a rectangle alone updates the content and returns nothing. The second argument decides
    // which is meant.
    return processing_->drawContentInRect(rect, framebufferSize);
}

const std::shared_ptr<MVTexture>& QVFeatureViewController::featureTexture() const {
    // Reading the texture may therefore wait and render. Code that only needs the object and not
    // its current pixels pays for that as well.
    bringFeatureTextureUpToDate();
    return processing_->outputTexture();
}

void QVFeatureViewController::bringFeatureTextureUpToDate() const {
    // The result an accept renders in the background is ready once its work has run.
    accept_->waitForBackgroundRendering();
    // Follows the wait, so the output is checked for staleness only after the background work can
    // no longer write to it.
    processing_->bringOutputUpToDate();
}

std::shared_ptr<MVTexture> QVFeatureViewController::alternativeContentTexture() {
    return processing_->alternativeContentTexture();
}

void QVFeatureViewController::mvViewUserPanned() {
    postFeatureScreenGesture(QVGestureEvent::Pan);
}

void QVFeatureViewController::mvViewUserPinched() {
    postFeatureScreenGesture(QVGestureEvent::Pinch);
}

void QVFeatureViewController::mvViewUserDoubleTapped() {
    postFeatureScreenGesture(QVGestureEvent::DoubleTap);
}

void QVFeatureViewController::mvViewFramebufferChangedToSize(MVView& view, cv::Size2d size) {
    // The event carries a shared pointer to the view. It is recovered from the reference, which
    // works only while the view is owned by a shared pointer, and the static cast relies on the
    // object being an MVView.
    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(std::static_pointer_cast<MVView>(view.shared_from_this()),
                                                          pf::Size{size.width, size.height}));
}

void QVFeatureViewController::maskBehaviorStrokeStarted(QVMaskBehavior&) {
    // Paired with maskBehaviorStrokeEnded: the flag stays on for the length of a stroke, and a
    // stroke that began without ending would leave the canvas in screen drawing. Value drags use
    // the same flag in the same way.
    setProcessToScreen(true);
}

void QVFeatureViewController::maskBehaviorStrokeEnded(QVMaskBehavior&) {
    setProcessToScreen(false);
}

// --- Object interaction's undo steps.

std::shared_ptr<QVObjectInteractionFactory> QVFeatureViewController::objectInteractionFactory() const {
    // Fetched anew on each call and not kept, so the caller gets what is bound in the injector at
    // that moment.
    return pf::Injector::defaultInjector()->get<QVObjectInteractionFactory>();
}

void QVFeatureViewController::objectInteractionUndoTransaction(QVUndoTransactionBoundary boundary,
                                                               const std::string& description) {
    // A screen without a processor history still lets objects be moved; the move just leaves no
    // undo step. Begin and end take the same test, so neither is sent alone as long as the
    // behaviour does not change in between.
    if (!processorUndoBehavior()) return;
    if (boundary == QVUndoTransactionBoundary::Begin)
        processorUndoBehavior()->beginTransactionWithUndoDescription(description);
    else
        processorUndoBehavior()->endTransactionWithRedoDescription(description);
}

void QVFeatureViewController::objectTransformationWillBegin() {
    // The same text opens and closes the step, so undo and redo of a transformation read alike.
    // objectTransformationEnded has to follow, or the transaction stays open.
    objectInteractionUndoTransaction(QVUndoTransactionBoundary::Begin, qv_objectTransformation());
}

void QVFeatureViewController::objectTransformationEnded() {
    objectInteractionUndoTransaction(QVUndoTransactionBoundary::End, qv_objectTransformation());
}

std::shared_ptr<QVFeatureColorItem> QVFeatureViewController::selectedColorItem() const {
    // Null when nothing is selected and also when the selected item is no colour item, so callers
    // need a single test.
    return std::dynamic_pointer_cast<QVFeatureColorItem>(selectedItem());
}

// The undo step of one colour change: the processor undo behaviour's transaction while there is one.
void QVFeatureViewController::beginColorChangeTransaction(const std::optional<std::string>& undoDescription) {
    // The description may be empty and is passed on as it is. Each beginning needs its
    // endColorChangeTransaction, as the changes between the two make up one step.
    if (processorUndoBehavior()) processorUndoBehavior()->beginTransactionWithUndoDescription(undoDescription);
}

void QVFeatureViewController::endColorChangeTransaction(const std::optional<std::string>& redoDescription) {
    if (processorUndoBehavior()) processorUndoBehavior()->endTransactionWithRedoDescription(redoDescription);
}

void QVFeatureViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    // Only a screen without a selected category picks the first one, so coming back to a screen
    // keeps the user's choice. The test for an empty list protects front(), which must not be
    // called on an empty container.
    if (!selectedCategory() && toolbarsViewController() && !model_->categories().empty())
        toolbarsViewController()->selectItem(model_->categories().front(), true, true);
    QVEventBus::post(QVScreenEvent::screenStarted(model_->key()));
}

void QVFeatureViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    // Runs after the base class has taken in the change, so the presentation part works with the
    // traits now in force. The previous traits are not passed on.
    presentation_->traitCollectionDidChange();
}

void QVFeatureViewController::viewWillLayoutSubviews() {
    QVViewController::viewWillLayoutSubviews();
    presentation_->viewWillLayoutSubviews();
}

std::shared_ptr<QVUserInteractionListener> QVFeatureViewController::stateBarHider() const {
    // Null until createStateBarHidingBehavior has run late in the build, so an interaction that
    // asks earlier gets no listener.
    return stateBarHidingBehavior();
}

std::shared_ptr<QVFeatureInteraction> QVFeatureViewController::defaultInteraction() const {
    return values_->defaultInteraction();
}

std::shared_ptr<MVTexture> QVFeatureViewController::imageProcessorInputTexture() const {
    return processing_->inputTexture();
}

bool QVFeatureViewController::imageProcessorAtPassthroughState() const {
    return processing_->atPassthroughState();
}

QVFeatureItemCollectionPtr QVFeatureViewController::visibleCollection() const {
    return toolbarsViewController() ? toolbarsViewController()->visibleCollection() : nullptr;
}

std::shared_ptr<pf::Object> QVFeatureViewController::targetObjectForFeatureItem(const QVFeatureItem& item) {
    // The path is resolved on the screen itself, so "maskBehavior" leads to the mask behaviour. A
    // path that fails, or leads to something that is no object, gives null and not the processor;
    // the processor stands in only when the item names no path at all.
    if (const auto& keyPath = item.targetObjectKeyPath(); keyPath && !keyPath->empty()) {
        auto target = valueForKeyPath(*keyPath);
        return target.ok() ? target->objectAs<pf::Object>() : nullptr;
    }
    return imageProcessor();
}

// --- The toolbars' items (QVFeatureItems).

bool QVFeatureViewController::isSubitem(const QVFeatureItem& item) {
    auto container = item.visualContainerItem();
    // Both conditions count: an item without a container, or in a collection of another kind,
    // stands for itself. QVFeatureValues relies on this to use the container of a subitem without
    // testing it for null.
    return container && container->isOneOfManyCollection();
}

void QVFeatureViewController::toolbarViewControllerDidSelectItem(QVToolbarsViewController&,
                                                                 const QVFeatureItemPtr& item) {
    // The toolbars argument is dropped in these delegate calls: the screen has one toolbars
    // controller, and the items part can ask the screen for it.
    items_->didSelectItem(item);
}

void QVFeatureViewController::toolbarViewControllerDidSelectCategory(QVToolbarsViewController&,
                                                                     const QVFeatureItemCollectionPtr& category) {
    items_->didSelectCategory(category);
}

void QVFeatureViewController::toolbarViewControllerWillDeselectCategory(QVToolbarsViewController&,
                                                                        const QVFeatureItemCollectionPtr& category) {
    items_->willDeselectCategory(category);
}

void QVFeatureViewController::toolbarViewControllerWillDeselectItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    items_->willDeselectItem(item);
}

void QVFeatureViewController::toolbarViewControllerDidLongPressItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    items_->didLongPressItem(item);
}

void QVFeatureViewController::toolbarViewControllerDidTapToggleItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    items_->didTapToggleItem(item);
}

void QVFeatureViewController::reactOnSelectionOfItem(const QVFeatureItemPtr& item) {
    // Only brush control collections cause a reaction here. A null item fails the cast in the same
    // way as an item of another type, so no separate test is needed.
    if (std::dynamic_pointer_cast<QVFeatureBrushControlItemCollection>(item)) brushControlItemCollectionSelected();
}

void QVFeatureViewController::reactOnDeselectionOfItem(const QVFeatureItemPtr& item) {
    if (std::dynamic_pointer_cast<QVFeatureBrushControlItemCollection>(item)) brushControlItemCollectionDeselected();
}

void QVFeatureViewController::beginItemTransaction(const std::optional<std::string>& undoDescription) {
    // The drag in QVFeatureValues calls this before its first change and endItemTransaction after
    // its last. Without a processor undo behaviour both do nothing, and the value changes without
    // a history.
    if (processorUndoBehavior()) processorUndoBehavior()->beginTransactionWithUndoDescription(undoDescription);
}

void QVFeatureViewController::endItemTransaction(const std::optional<std::string>& redoDescription) {
    if (processorUndoBehavior()) processorUndoBehavior()->endTransactionWithRedoDescription(redoDescription);
}

// --- Flatten, reset, accept and reject.

void QVFeatureViewController::flattenPressed() {
    flatten();
    // The step is pushed after the flatten has gone through, so a flatten that throws leaves no
    // entry. flatten() itself records nothing and can be called where no new step is wanted.
    if (processorUndoBehavior()) processorUndoBehavior()->pushCustomStep(std::make_shared<QVFlattenPlaybackStep>());
}

void QVFeatureViewController::flatten() {
    // Has to come first, as it takes the result of the current processor, which is replaced
    // further down.
    processing_->flattenOutput();
    // The preset thumbnails are made from the input.
    updateThumbnailRenderingParameters();
    // Objects selected on the canvas belong to the processor that is about to go, so the selection
    // is cleared while that processor is still in place.
    deselectAllObjects();
    createAndValidateImageProcessor();
    // The photo already contains the effect, so mask and values start afresh; otherwise the same
    // change would be applied a second time on top of the flattened picture.
    resetFeature();
}

void QVFeatureViewController::resetFeature() {
    resetMask();
    resetImageProcessor();
    // One request after both resets, so the canvas renders the final state and not the step in
    // between. A reset without a canvas changes the values only.
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVFeatureViewController::resetImageProcessor() {
    const auto& processor = imageProcessor();
    if (!processor) return;
    // With presets the starting point is the initial preset, as in the build, and not the
    // processor's bare defaults. Only a feature without presets falls back to resetInputModel.
    if (presetBehavior() && presetBehavior()->hasPresets())
        presetBehavior()->selectInitialPreset();
    else
        processor->resetInputModel();
    // Worked out again and not set to true, since the initial preset may hold values that differ
    // from the defaults. processorValueChanged can only clear the flag, so this is where it can
    // become true again.
    setImageProcessorAtDefaultState(processor->defaultInputModel() == processor->inputModel());
}

void QVFeatureViewController::acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) {
    // The delegate is held in a local for the length of the call. The flag beside the texture lets
    // it tell an edited photo from one accepted without changes; with no delegate the result goes
    // nowhere.
    if (auto d = delegate()) d->featureViewControllerAcceptedChanges(*this, texture, featureMadeChanges());
}

void QVFeatureViewController::featureTopBarDidRejectChanges(QVFeatureTopBarView&) {
    // The bindings go before the delegate hears of the rejection, so a screen it opens in response
    // installs its own into an injector free of these. The destructor's later call then does
    // nothing.
    restoreInjector();
    rejectChanges();
}

void QVFeatureViewController::rejectChanges() {
    if (auto d = delegate()) d->featureViewControllerRejectedChanges(*this);
}

std::shared_ptr<QVBrushControlFactory> QVFeatureViewController::brushControlFactory() const {
    return pf::Injector::defaultInjector()->get<QVBrushControlFactory>();
}

// --- Value adjustment, synchronisation and availability (QVFeatureValues), the state bar's
// touches (QVFeatureStateBar) and the brush controls' providers (QVFeatureBrushControls).

std::shared_ptr<QVFeatureItem> QVFeatureViewController::itemAffectedByValueAdjust() {
    // Worked out from the selection at each call, so the drag and the slider indicator agree on
    // the item: with a choice inside a one-of-many collection selected, both get the collection.
    return QVFeatureValues::itemAffectedByAdjustableItem(selectedItem());
}

void QVFeatureViewController::itemAdjustedToValue(const QVFeatureItemPtr& item, double value) {
    values_->itemAdjustedToValue(item, value);
}

void QVFeatureViewController::syncBehaviorSubitemDeselectedInCollection(
    QVSyncBehavior&, const std::shared_ptr<QVFeatureItemCollection>& collection) {
    // The synchronisation found that the processor's value matches no subitem any more, so the
    // toolbar's mark in that collection is taken away to agree with it.
    deselectItemInItemCollection(collection);
}

void QVFeatureViewController::syncBehaviorProcessorValueChanged(QVSyncBehavior&, const std::string& keyPath,
                                                                const pf::Value& oldValue, const pf::Value& newValue) {
    // Old and new value are both needed: a nil old value marks the first report, which must not
    // count as an edit or leave the active preset.
    values_->processorValueChanged(keyPath, oldValue, newValue);
}

void QVFeatureViewController::availabilitySyncBehaviorAvailabilityForItemChangedTo(
    QVAvailabilitySyncBehavior&, const std::shared_ptr<QVFeatureItem>& item, bool available) {
    values_->availabilityChanged(item, available);
}

void QVFeatureViewController::presetBehaviorActivePresetChanged(QVPresetBehavior&, const QVFeaturePresetItemPtr& from,
                                                                const QVFeaturePresetItemPtr& to) {
    // Goes through updateActivePresetFrom, the screen's single entry for a preset change, which
    // leads to the unset and set hooks and to the redraw.
    updateActivePresetFrom(from, to);
}

void QVFeatureViewController::stateBarViewItemTouchedDown(QVStateBarView&, std::uint64_t item) {
    stateBarButtons_->itemTouchedDown(item);
}

void QVFeatureViewController::stateBarViewItemTouchedUp(QVStateBarView&, std::uint64_t item) {
    stateBarButtons_->itemTouchedUp(item);
}

bool QVFeatureViewController::isProcessorTargetObjectForFeatureItem(const QVFeatureItem& item) {
    return values_->isProcessorTargetObjectForFeatureItem(item);
}

QVFeatureItemPtr QVFeatureViewController::itemAffectedByAdjustableItem(const QVFeatureItemPtr& item) {
    return QVFeatureValues::itemAffectedByAdjustableItem(item);
}

void QVFeatureViewController::updateSliderIndicatorBehaviorForBehavior(
    const std::shared_ptr<QVFeatureInteractionProvider>& behavior) {
    values_->updateSliderIndicatorBehaviorForBehavior(behavior);
}

pf::Value QVFeatureViewController::defaultValueForKeyPath(const std::string& keyPath) const {
    return values_->defaultValueForKeyPath(keyPath);
}

void QVFeatureViewController::deselectSelectedItemUponUnavailabilityOfItem(const QVFeatureItemPtr& item) {
    values_->deselectSelectedItemUponUnavailabilityOfItem(item);
}

const std::shared_ptr<pf::Object>& QVFeatureViewController::brushParameterAdjustModelProvider() const {
    return brushControls_->parameterAdjustModelProvider();
}

void QVFeatureViewController::setBrushParameterAdjustModelProvider(std::shared_ptr<pf::Object> provider) {
    // The pointer is moved into the brush controls part, which keeps it; the getter returns a
    // reference to what that part holds, so no second copy on the screen has to be kept in step.
    brushControls_->setParameterAdjustModelProvider(std::move(provider));
}

const std::shared_ptr<pf::Object>& QVFeatureViewController::brushOverlayModelProvider() const {
    return brushControls_->overlayModelProvider();
}

void QVFeatureViewController::setBrushOverlayModelProvider(std::shared_ptr<pf::Object> provider) {
    brushControls_->setOverlayModelProvider(std::move(provider));
}

void QVFeatureViewController::mvViewDrawOverlayAboveContentWithTransform(MVView&, const pf::AffineTransform&) {
    // The canvas's transform is not passed on, so the overlay's placement cannot depend on it
    // through this call. Whether anything is drawn is decided by the brush controls part.
    brushControls_->drawOverlayIfNeeded();
}

void QVFeatureViewController::updateActivePresetFrom(const QVFeaturePresetItemPtr& from,
                                                     const QVFeaturePresetItemPtr& to) {
    values_->activePresetChanged(from, to);
}

void QVFeatureViewController::resetValueAtKeyPath(const std::string& keyPath, pf::Object& target) {
    // Static and free of screen state: the target is passed in, so the same reset works for the
    // processor and for any other object an item points to.
    QVFeatureItems::resetValueAtKeyPath(keyPath, target);
}

void QVFeatureViewController::postValueResetForItem(const QVFeatureItemPtr& item, const std::string& keyPath,
                                                    pf::Object& target) {
    // Gets the key path and the target besides the item, because the value may live on an object
    // other than the processor and cannot be found from the screen's processor alone.
    items_->postValueResetForItem(item, keyPath, target);
}
