/*
 * Runs the heal screen: taps, drags and toolbar choices become changes to the patch processor's
 * input model, and a widget over the canvas shows the two discs. Control mostly flows one way,
 * from handlers to the processor, whose observers then refresh the widget, the flags and the trash
 * button. The processor's mode tells whether there is a patch, while the widget state tells how
 * its handles look. Edits are bracketed by undo transactions, some of which end only when an
 * animation completes. Processor and widget may arrive in either order, so code on both sides
 * tests for the other.
 */
#include "app/features/retouch/QVHealViewController.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/retouch/QVCircularPatchPotentialSourcesGenerator.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVHealViewController::QVHealViewController(std::shared_ptr<QVSession> session,
                                           std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

void QVHealViewController::describe(pf::ClassDescription<QVHealViewController>& d) {
    using C = QVHealViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<C>(session, navigationState);
        });
    // `defaultInteraction` reads the widget state and `imageProcessorAtPassthroughState` reads the
    // patch flag, so the keys are tied together here and their observers hear of the change.
    d.property("hasWidgetForCurrentPatchMode", &C::hasWidgetForCurrentPatchMode)
        .property("hasWidgetForCurrentPatchModeWithPatch", &C::hasWidgetForCurrentPatchModeWithPatch)
        .property("widgetState", [](const C& c) { return static_cast<std::uint64_t>(c.widgetState()); })
        .dependentKey("interaction", {"widgetState", "showOriginal"})
        .dependentKey("imageProcessorAtPassthroughState", {"hasWidgetForCurrentPatchMode"});
    // An object of another type becomes null, which `modesItemSelected` ignores.
    auto item = [](const std::shared_ptr<pf::Object>& o) { return std::dynamic_pointer_cast<QVFeatureItem>(o); };
    d.handler("modesItemSelected:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.modesItemSelected(item(o)); });
    d.handler("modesDeselected", [](C& c) { c.modesDeselected(); });
    d.handler("widgetSelected", [](C& c) { c.widgetSelected(); });
    d.handler("widgetDeselected", [](C& c) { c.widgetDeselected(); });
    d.handler("flipSelected", [](C& c) { c.flipSelected(); });
    d.handler("featheringValueChangeBegan", [](C& c) { c.featheringValueChangeBegan(); });
    d.handler("featheringValueChangeEnded", [](C& c) { c.featheringValueChangeEnded(); });
    d.handler("fuseValueChangeBegan", [](C& c) { c.fuseValueChangeBegan(); });
    d.handler("fuseValueChangeEnded", [](C& c) { c.fuseValueChangeEnded(); });
}

std::filesystem::path QVHealViewController::modelPlistPath() const {
    // When the resource is not found the path is empty.
    return pf::Bundle::main().pathForResource("QVHealFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVHealViewController::createImageProcessor() {
    // The feature texture is the output. It must differ from the input texture, or the processor's
    // constructor asserts.
    return std::make_shared<QVCircularPatchProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
}

QVCircularPatchProcessor* QVHealViewController::patchProcessor() const {
    // Null while there is no processor or when it is of another type; callers test for it.
    return dynamic_cast<QVCircularPatchProcessor*>(imageProcessor().get());
}

QVCircularPatchOverlayModel QVHealViewController::overlayModel() const {
    auto* p = patchProcessor();
    if (!p) return QVCircularPatchOverlayView::defaultOverlayModel();
    return {p->targetCenter(), p->sourceCenter(), p->radius(), p->rotation()};
}

void QVHealViewController::redraw() {
    if (mvView()) mvView()->setNeedsDisplay();
}

// Called after a finished edit, during the appearance animation and at the end of a gesture. The
// steps of a drag, turn or pinch call `redraw` instead.
void QVHealViewController::redrawContent() {
    if (mvView()) mvView()->setNeedsDisplayContent();
}

// The text given here names the undo step and the one given at the end names the redo step, so the
// two may differ. Without an undo behavior both calls do nothing.
void QVHealViewController::beginUndoTransaction(const std::optional<std::string>& description) {
    if (auto undo = processorUndoBehavior()) undo->beginTransactionWithUndoDescription(description);
}

void QVHealViewController::endUndoTransaction(const std::optional<std::string>& description) {
    if (auto undo = processorUndoBehavior()) undo->endTransactionWithRedoDescription(description);
}

// --- Set-up.

void QVHealViewController::viewDidCreateFeatureViews() {
    // The base class goes first, because the set-up below needs the canvas view and the widget's
    // container.
    QVFeatureViewController::viewDidCreateFeatureViews();
    setup();
}

void QVHealViewController::setup() {
    setupOverlayWidget();
    setupMovementBehavior();
    setupTapBehavior();
    setupLongPressBehavior();
    lastSelectedCircularPatchMode_ = QVCircularPatchMode(QVCircularPatchModePatch);
    // Not animated: this is the starting state, not a change for the user to see.
    setWidgetState(QVHealWidgetStateHidden, false);
    // The processor may have come before the widget.
    if (auto* p = patchProcessor()) {
        // Geometry and mode changes that came before the widget existed were skipped by the
        // observers, so the current values are copied in once.
        overlayWidget_->setOverlayModel(overlayModel());
        overlayWidget_->setCircularPatchMode(p->circularPatchMode());
    }
}

void QVHealViewController::setupOverlayWidget() {
    // Made before the container is tested, so later code has a widget to talk to even when it
    // could not be placed in the view tree.
    overlayWidget_ = QVCircularPatchOverlayView::make(qv_circularPatchOverlayCoordinatesOfMVView(mvView()));
    overlayWidget_->setClipsToBounds(true);
    auto container = qv_containerView(kWidgetContainer);
    if (!container || !mvView()) return;
    container->addSubview(overlayWidget_);
    if (pf::Status s = overlayWidget_->setTranslatesAutoresizingMaskIntoConstraints(false); !s) {
        MVLogError("Heal widget layout: %s", s.error().description().c_str());
        return;
    }
    pf::Status layout = pf::LayoutConstraint::activate({
        overlayWidget_->leftAnchor().constraintEqualTo(mvView()->leftAnchor()),
        overlayWidget_->rightAnchor().constraintEqualTo(mvView()->rightAnchor()),
        overlayWidget_->topAnchor().constraintEqualTo(mvView()->topAnchor()),
        overlayWidget_->bottomAnchor().constraintEqualTo(mvView()->bottomAnchor()),
    });
    // When the constraints cannot be activated, the widget falls back to autoresizing and takes
    // the canvas's present frame.
    if (!layout) {
        MVLogError("Heal widget layout: %s", layout.error().description().c_str());
        (void)overlayWidget_->setTranslatesAutoresizingMaskIntoConstraints(true);
        overlayWidget_->setFrame(mvView()->frame());
    }
}

void QVHealViewController::setupMovementBehavior() {
    movementBehavior_ = QVObjectMovementBehavior::make(mvView());
    movementBehavior_->setDisableNavigationWhileActive(true);
    movementBehavior_->setDelegate(self<QVObjectMovementDelegate>());
}

void QVHealViewController::setupTapBehavior() {
    tapBehavior_ = QVTapGestureBehavior::make(mvView(), 1);
    tapBehavior_->setDelegate(self<QVTapGestureDelegate>());
}

void QVHealViewController::setupLongPressBehavior() {
    longPressBehavior_ = QVLongPressGestureBehavior::make(mvView(), kLongPressDuration);
    longPressBehavior_->setShouldRecognizeSimultaneouslyWithPanGestureRecognizer(true);
    longPressBehavior_->setDelegate(self<QVLongPressGestureDelegate>());
}

void QVHealViewController::setupImageProcessorObservers() {
    QVFeatureViewController::setupImageProcessorObservers();
    // Drops the observations of the previous processor before the new one is watched.
    processorObservations_.clear();
    auto processor = imageProcessor();
    if (!processor || !patchProcessor()) return;
    // The screen owns the observations, so their callbacks hold it weakly; a strong reference
    // would form a cycle and keep the screen alive.
    auto weak = weakSelf();
    for (const char* key : {"targetCenter", "sourceCenter", "radius", "rotation"})
        processorObservations_.push_back(
            qv_observeWithInitial(*processor, key, [weak](const pf::Value&, const pf::Value&) {
                if (auto screen = weak.lock()) screen->geometryChanged();
            }));
    processorObservations_.push_back(
        qv_observeWithInitial(*processor, "circularPatchMode", [weak](const pf::Value&, const pf::Value&) {
            if (auto screen = weak.lock()) screen->modeChanged();
        }));
}

void QVHealViewController::geometryChanged() {
    // The four geometry keys share this callback, and the whole overlay model is rebuilt whichever
    // of them changed. Before the set-up there is no widget, and `setup` makes up for the skipped
    // call.
    if (overlayWidget_) overlayWidget_->setOverlayModel(overlayModel());
}

// Derives both flags from the processor's mode: Patch sets both, Heal and Clone only the first,
// and None or a missing processor neither. Observers are told only when a flag really changes.
void QVHealViewController::updateHasWidgetFlags() {
    auto* p = patchProcessor();
    const std::uint64_t mode = p ? p->circularPatchMode().value() : QVCircularPatchModeNone;
    const bool hasWidget = mode != QVCircularPatchModeNone;
    const bool withPatch = mode == QVCircularPatchModePatch;
    if (hasWidget != hasWidgetForCurrentPatchMode_)
        changeValue("hasWidgetForCurrentPatchMode", [&] { hasWidgetForCurrentPatchMode_ = hasWidget; });
    if (withPatch != hasWidgetForCurrentPatchModeWithPatch_)
        changeValue("hasWidgetForCurrentPatchModeWithPatch",
                    [&] { hasWidgetForCurrentPatchModeWithPatch_ = withPatch; });
}

void QVHealViewController::modeChanged() {
    // The flags come first, because the branches below and the visibility rule read them.
    updateHasWidgetFlags();
    auto* p = patchProcessor();
    if (overlayWidget_ && p) overlayWidget_->setCircularPatchMode(p->circularPatchMode());
    if (hasWidgetForCurrentPatchMode()) {
        showStateBarItem(QVStateBarItemTrash, true);
        updateWidgetVisibilityStateIfNeeded();
    } else {
        hideStateBarItem(QVStateBarItemTrash);
        // With the patch gone, the widget's toolbar has nothing to act on, so the selection in
        // Tools is dropped if that toolbar is showing.
        if (isWidgetToolbarVisible() && model())
            if (auto tools = std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath("Tools")))
                deselectItemInItemCollection(tools);
    }
    redraw();
}

// --- Widget state.

QVCircularPatchOverlayState QVHealViewController::widgetStateToOverlayState(QVHealWidgetState state) {
    // The cast relies on the two enumerations giving equal numbers to equal states; a state added
    // to one must be added to the other at the same place.
    return static_cast<QVCircularPatchOverlayState>(state);
}

void QVHealViewController::setWidgetStateValue(QVHealWidgetState state) {
    if (state == widgetState_) return;
    changeValue("widgetState", [&] { widgetState_ = state; });
}

// The widget is told even when the state is unchanged, because its target may have been hidden on
// its own in the meantime. The completion travels with that call, or runs at once when there is no
// widget, so callers that end a transaction in it need no separate path.
void QVHealViewController::setWidgetState(QVHealWidgetState state, bool animated, std::function<void()> completion) {
    setWidgetStateValue(state);
    if (overlayWidget_)
        overlayWidget_->setSourceAndTargetState(widgetStateToOverlayState(state), animated, std::move(completion));
    else if (completion)
        completion();
}

// Chooses the look of the handles from what is selected: Active while the patch itself is being
// placed, Inactive while the mask or a slider is being worked on. Without a patch, or when no case
// matches, the state is left alone.
void QVHealViewController::updateWidgetVisibilityStateIfNeeded() {
    if (!hasWidgetForCurrentPatchMode()) return;
    const auto category = selectedCategory();
    const auto item = selectedItem();
    const std::string itemKey = item ? item->key() : std::string();
    if (category && category->key() == "Mask") {
        setWidgetState(QVHealWidgetStateInactive, true);
    } else if (itemKey == "Heal" || itemKey == "Patch" || itemKey == "Widget") {
        setWidgetState(QVHealWidgetStateActive, true);
    } else if (itemKey == "Feathering" || itemKey == "Fuse") {
        setWidgetState(QVHealWidgetStateInactive, true);
    } else if (isWidgetToolbarVisible() && model()) {
        // Nothing suitable is selected though the widget's toolbar is showing. Selecting Widget
        // leads to `widgetSelected`, which sets the state.
        if (auto widget = model()->itemForKeyPath("Tools.Widget")) selectItem(widget);
    }
}

bool QVHealViewController::isWidgetToolbarVisible() const {
    if (!model()) return false;
    auto widget = model()->itemForKeyPath("Tools.Widget");
    const auto visible = visibleCollection();
    // The toolbar counts as visible when the collection on show is the one that contains the
    // Widget item.
    return widget && visible && widget->visualContainerItem() == visible;
}

void QVHealViewController::setShouldHideWidgetTarget(bool hide) {
    shouldHideWidgetTarget_ = hide;
    if (hide) {
        // Only the target's handle is hidden, to uncover the patched spot; `widgetState_` keeps
        // its value so that the handle can come back to it.
        if (overlayWidget_) overlayWidget_->setTargetState(QVCircularPatchOverlayStateHidden, true);
    } else {
        updateWidgetVisibilityStateIfNeeded();
        // The rule may keep the state; the target comes back to it.
        if (overlayWidget_ && hasWidgetForCurrentPatchMode())
            overlayWidget_->setTargetState(widgetStateToOverlayState(widgetState_), true);
    }
    redraw();
}

// --- Canvas.

std::shared_ptr<QVFeatureInteraction> QVHealViewController::defaultInteraction() const {
    // Before the set-up has made the behaviors, the base class's interaction serves.
    if (!tapBehavior_ || !longPressBehavior_ || !movementBehavior_)
        return QVFeatureViewController::defaultInteraction();
    // Gestures move the patch only while the handles are Active; in other states the base class's
    // interaction takes their place. Tap and long press are added in both cases.
    const auto base = widgetState_ == QVHealWidgetStateActive ? movementBehavior_->interaction()
                                                               : QVFeatureViewController::defaultInteraction();
    QVFeatureInteraction::Recognizers recognizers;
    // Each interaction is held while its recognizers are read.
    const auto tap = tapBehavior_->interaction();
    const auto longPress = longPressBehavior_->interaction();
    for (const auto& r : tap->gestureRecognizers()) recognizers.push_back(r);
    for (const auto& r : longPress->gestureRecognizers()) recognizers.push_back(r);
    if (base)
        for (const auto& r : base->gestureRecognizers()) recognizers.push_back(r);
    return QVFeatureInteraction::make(base ? base->navigationMode() : 0, recognizers);
}

bool QVHealViewController::imageProcessorAtPassthroughState() const {
    // With mode None the processor's output is its input, whatever the other values of the model
    // are.
    if (!hasWidgetForCurrentPatchMode()) return true;
    return QVFeatureViewController::imageProcessorAtPassthroughState();
}

void QVHealViewController::mvViewDrawOverlayAboveContentWithTransform(MVView& view,
                                                                       const pf::AffineTransform& transform) {
    QVFeatureViewController::mvViewDrawOverlayAboveContentWithTransform(view, transform);
    if (showOriginal() || !hasWidgetForCurrentPatchMode() || !overlayWidget_) return;
    const QVCircularPatchOverlayModel geometry = overlayWidget_->overlayModel();
    // A history step that has set the mode but not yet both centres: drawn at the next frame.
    if (qv_pointIsNull(geometry.sourceCenter) || qv_pointIsNull(geometry.targetCenter)) return;
    overlayWidget_->updateWithTransform(transform);
}

// --- Tap to place.

void QVHealViewController::tapBehavior(QVTapGestureBehavior&, const std::vector<pf::Point>& locations) {
    MVAssert(locations.size() == 1, "Only detect a single tap");
    const auto category = selectedCategory();
    // A tap places a patch only when there is none yet and the Tools category is open. Otherwise
    // it is ignored, so a stray tap does not move an existing patch.
    if (hasWidgetForCurrentPatchMode() || !category || category->key() != "Tools") return;
    createPatchForTapWithLocation(positionInContent(locations.front()));
}

void QVHealViewController::createPatchForTapWithLocation(pf::Point location) {
    auto* p = patchProcessor();
    if (!p) return;
    // The mode is still None here, so this text is empty. The transaction's end asks again once
    // the mode is set and then gets the title of the mode's item.
    const auto description = playbackFeatureDescription();
    beginUndoTransaction(description);
    // Placed before the mode is set, so that observers of the mode already find the new radius and
    // target.
    initializePlacementWithCenter(location);
    // Must be set before the mode: that change runs `modeChanged`, which may select Widget, and
    // `widgetSelected` then takes the flag as the sign to animate. `animateWidgetAppearance`
    // clears it, which is how the code below learns whether the animation has started.
    isModeSelectedWithTap_ = true;
    p->setCircularPatchMode(lastSelectedCircularPatchMode_);
    const auto item = selectedItem();
    const std::string key = item ? item->key() : std::string();
    // These items already go with an active widget, so the selection stays and the animation is
    // started directly.
    if (key == "Heal" || key == "Patch") {
        animateWidgetAppearance();
    } else if (auto widget = model() ? model()->itemForKeyPath("Tools.Widget") : nullptr) {
        selectItem(widget);
        // The Widget item was selected already: its handler did not run.
        if (isModeSelectedWithTap_) animateWidgetAppearance();
    } else {
        animateWidgetAppearance();
    }
    endUndoTransaction(playbackFeatureDescription());
    redrawContent();
}

double QVHealViewController::initializeRadius() const {
    if (!mvView()) return kInitialRadiusPoints;
    const double zoom = mvView()->zoomScale();
    // Turns screen points into content pixels, so that a new disc looks equally large at each
    // zoom, within the processor's bounds. With a scale factor of 2 and a zoom of 0.5, one point
    // becomes 4 pixels. A zoom that is not positive counts as 1.
    return kInitialRadiusPoints * mvView()->contentScaleFactor() / (zoom > 0 ? zoom : 1);
}

void QVHealViewController::initializePlacementWithCenter(pf::Point center) {
    auto* p = patchProcessor();
    if (!p) return;
    // The radius must be set before the source is sought, since the ring of candidates is three
    // radii wide.
    p->setRadius(std::clamp(initializeRadius(), p->minRadius(), p->maxRadius()));
    p->setRotation(p->defaultRotation());
    p->setTargetCenter(center);
    setBestSourceCenterForCenter(center);
}

void QVHealViewController::setBestSourceCenterForCenter(pf::Point center) {
    auto* p = patchProcessor();
    if (!p || !featureTexture()) return;
    const cv::Size2d size = featureTexture()->size();
    // Made anew for each search, so it follows the present texture size. Here the generator
    // proposes and the engine chooses among its candidates.
    QVCircularPatchPotentialSourcesGenerator generator({size.width, size.height}, kNumberOfSourceCandidates);
    p->setBestSourceCenterForCenters(generator.sourceCenterCandidatesForTargetCenter(center, p->radius()));
}

void QVHealViewController::bootstrapWidget() {
    if (!mvView()) return;
    cv::Rect2d visible = mvView()->visibleContentRect();
    // When no part of the content is reported visible, the middle of the whole content is used. A
    // visible rectangle at (100, 50) of 400 by 200 puts the target at (300, 150).
    if (!(visible.width > 0 && visible.height > 0)) {
        const cv::Size2d size = mvView()->contentSize();
        visible = {0, 0, size.width, size.height};
    }
    initializePlacementWithCenter(positionInContent({visible.x + visible.width / 2, visible.y + visible.height / 2}));
}

// --- Appearance.

void QVHealViewController::animateWidgetAppearance() {
    beginUndoTransaction(playbackFeatureDescription());
    if (widgetAnimation_) {
        // The completion is called from inside the animation's block. Once that is stopped it will
        // not run, so the transaction it would have ended is ended here, after the new one has
        // begun.
        widgetAnimation_->stopAnimation();
        widgetAnimation_ = nullptr;
        endUndoTransaction(playbackFeatureDescription());
    }
    // The bar stays disabled until the completion, so its buttons, such as trash, cannot be
    // pressed in the middle of the animation.
    if (stateBar()) stateBar()->setUserInteractionEnabled(false);
    auto weak = weakSelf();
    animateWidgetAppearanceWithCompletion([weak] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->endUndoTransaction(screen->playbackFeatureDescription());
        if (screen->stateBar()) screen->stateBar()->setUserInteractionEnabled(true);
    });
    setWidgetState(QVHealWidgetStateActive, true);
    // Marks the tap as dealt with, so that `createPatchForTapWithLocation` does not start a second
    // animation.
    isModeSelectedWithTap_ = false;
}

void QVHealViewController::animateWidgetAppearanceWithCompletion(std::function<void()> completion) {
    auto* p = patchProcessor();
    if (!p || p->circularPatchMode().value() != QVCircularPatchModePatch) {
        if (completion) completion();
        return;
    }
    // Both ends are read before the source is moved onto the target; afterwards the chosen source
    // would be lost.
    const pf::Point target = p->targetCenter(), source = p->sourceCenter();
    p->setSourceCenter(target);
    auto weak = weakSelf();
    widgetAnimation_ = MVAnimation::animationWithBlock(
        [weak, target, source, completion = std::move(completion)](double, double time) {
            // If the screen has gone, the animation stops without calling the completion.
            auto screen = weak.lock();
            if (!screen) return false;
            // The share of the journey done. From target x 100 to source x 200, a quarter of the
            // duration gives 125. Late frames are held at 1, so the last step lands exactly on the
            // chosen source.
            const double u = std::clamp(time / kAppearanceDuration, 0.0, 1.0);
            if (auto* processor = screen->patchProcessor())
                processor->setSourceCenter({(1 - u) * target.x + u * source.x, (1 - u) * target.y + u * source.y});
            screen->redrawContent();
            if (u < 1) return true;
            // The animation may go with the reference; the completion runs from a copy.
            const std::function<void()> done = completion;
            // Cleared before the completion, so that a later appearance does not take this
            // finished animation for a running one and end its transaction twice.
            screen->widgetAnimation_ = nullptr;
            if (done) done();
            return false;
        });
}

// --- Modes and items.

void QVHealViewController::modesItemSelected(const QVFeatureItemPtr& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    if (!selectable) return;
    auto mode = selectable->value().structValue<QVCircularPatchMode>();
    // An item without a mode value, with a value that has no name, or with None is logged and
    // changes nothing.
    if (!mode || !mode->name() || mode->value() == QVCircularPatchModeNone) {
        MVLogError("Mode item %s has no patch mode", item->keyPath().c_str());
        return;
    }
    circularPatchSelectedWithMode(*mode);
    setModesRepresentativeItem(item);
}

void QVHealViewController::circularPatchSelectedWithMode(QVCircularPatchMode mode) {
    auto* p = patchProcessor();
    if (!p) return;
    // One step: the mode, the patch a first mode places, and its appearance.
    beginUndoTransaction(playbackFeatureDescription());
    // Read before the change: it tells whether a patch must first be placed and whether the
    // appearance is to be played.
    const QVCircularPatchMode previous = p->circularPatchMode();
    p->setCircularPatchMode(mode);
    // Coming from None there are no centres yet, so a patch is placed in the middle of the view. A
    // change between other modes keeps the existing discs.
    if (previous.value() == QVCircularPatchModeNone) bootstrapWidget();
    if (mode.value() == QVCircularPatchModePatch) {
        // Choosing Patch again only activates the handles. Coming from None, Heal or Clone, the
        // source is shown moving out from the target.
        if (previous.value() == QVCircularPatchModePatch)
            setWidgetState(QVHealWidgetStateActive, true);
        else
            animateWidgetAppearance();
    } else {
        setWidgetState(QVHealWidgetStateActive, true);
    }
    isModeSelectedWithTap_ = false;
    // Remembered for the next tap, for the Widget item and for the undo texts of gestures.
    lastSelectedCircularPatchMode_ = mode;
    // A running appearance has its own transaction, which stays open until its completion.
    endUndoTransaction(playbackFeatureDescription());
    redrawContent();
}

void QVHealViewController::modesDeselected() {
    if (!hasWidgetForCurrentPatchMode()) return;
    auto weak = weakSelf();
    // Selecting Widget is put off to a later turn of the main queue, after the present deselection
    // has run its course. The toolbar and model may have changed by then, so they are checked
    // again.
    pf::DispatchQueue::main()->async([weak] {
        auto screen = weak.lock();
        if (!screen || !screen->isWidgetToolbarVisible() || !screen->model()) return;
        if (auto widget = screen->model()->itemForKeyPath("Tools.Widget")) screen->selectItem(widget);
    });
}

// Covers three cases: a tap has just placed a patch, whose appearance is played; a patch exists
// and its handles wake; or there is none, and one is made in the last used mode.
void QVHealViewController::widgetSelected() {
    if (isModeSelectedWithTap_)
        animateWidgetAppearance();
    else if (hasWidgetForCurrentPatchMode())
        setWidgetState(QVHealWidgetStateActive, true);
    else
        circularPatchSelectedWithMode(lastSelectedCircularPatchMode_);
}

void QVHealViewController::widgetDeselected() {
    setWidgetState(QVHealWidgetStateInactive, true);
}

// The mode does not change, so one text serves both undo and redo. The rotation is left as it is;
// the flip alters the direction in which later changes of it turn the engine.
void QVHealViewController::flipSelected() {
    auto* p = patchProcessor();
    if (!p) return;
    const auto description = playbackFeatureDescription();
    beginUndoTransaction(description);
    p->setFlip(!p->flip());
    endUndoTransaction(description);
    redrawContent();
}

void QVHealViewController::setModesRepresentativeItem(const QVFeatureItemPtr& item) {
    if (!model() || !item) return;
    if (auto modes = std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath("Tools.Modes")))
        modes->setRepresentativeItem(item);
}

// Modes other than Patch and Heal give null. Callers take that as having no undo text, or leave
// the representative item as it was.
QVFeatureItemPtr QVHealViewController::itemForCircularPatchMode(QVCircularPatchMode mode) const {
    if (!model()) return nullptr;
    switch (mode.value()) {
        case QVCircularPatchModePatch:
            return model()->itemForKeyPath("Tools.Modes.Patch");
        case QVCircularPatchModeHeal:
            return model()->itemForKeyPath("Tools.Modes.Heal");
        default:
            return nullptr;
    }
}

// --- Undo texts.

std::optional<std::string> QVHealViewController::playbackFeatureDescription() const {
    auto* p = patchProcessor();
    auto item = p ? itemForCircularPatchMode(p->circularPatchMode()) : nullptr;
    if (!item) return std::nullopt;
    return item->localizedTitle();
}

std::optional<std::string> QVHealViewController::playbackTransformDescription() const {
    // Built from the last selected mode, not from the processor's present one. The item's title
    // fills the placeholder of the format.
    auto item = itemForCircularPatchMode(lastSelectedCircularPatchMode_);
    if (!item) return std::nullopt;
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("Transform %@"), item->localizedTitle());
}

std::string QVHealViewController::trashUndoDescription() {
    return qv_localizedPlaybackText("Trash");
}

// --- Long press and gestures.

void QVHealViewController::longPressDetectedAtLocation(pf::Point) {
    // The target's handle is hidden while the finger is held down, wherever it rests.
    setShouldHideWidgetTarget(true);
}

void QVHealViewController::longPressEndedAtLocation(pf::Point) {
    setShouldHideWidgetTarget(false);
}

// Common opening of the move, turn and pinch gestures; `gestureEndedWithEvent` must follow to
// close the transaction and bring the handle back.
void QVHealViewController::gestureBeganWithEvent(std::uint64_t gesture) {
    beginUndoTransaction(playbackTransformDescription());
    setShouldHideWidgetTarget(true);
    setProcessToScreen(true);
    QVEventBus::post(QVGestureEvent::gestureBegan(gesture));
}

void QVHealViewController::gestureEndedWithEvent(std::uint64_t gesture) {
    setShouldHideWidgetTarget(false);
    // Processing to the screen is switched off before the content is redrawn, and the transaction
    // ends last, so the whole gesture forms one step.
    setProcessToScreen(false);
    redrawContent();
    QVEventBus::post(QVGestureEvent::gestureEnded(gesture));
    endUndoTransaction(playbackTransformDescription());
}

bool QVHealViewController::isTargetCloserThanSourceToLocation(pf::Point l) const {
    auto* p = patchProcessor();
    if (!p) return true;
    // In Heal mode a drag moves the target wherever it begins.
    if (p->circularPatchMode().value() == QVCircularPatchModeHeal) return true;
    const pf::Point t = p->targetCenter(), s = p->sourceCenter();
    const double toTarget = (l.x - t.x) * (l.x - t.x) + (l.y - t.y) * (l.y - t.y);
    const double toSource = (l.x - s.x) * (l.x - s.x) + (l.y - s.y) * (l.y - s.y);
    // Squared distances are enough for a comparison. With the target at (0, 0), the source at (30,
    // 0) and a touch at (10, 0), 100 < 400 picks the target. At equal distance the source is
    // taken.
    return toTarget < toSource;
}

void QVHealViewController::objectTranslationBeganAtLocation(pf::Point location) {
    // Decided once, when the drag begins, so that the drag does not switch discs when the finger
    // passes nearer to the other one.
    translatingTarget_ = isTargetCloserThanSourceToLocation(location);
    gestureBeganWithEvent(QVGestureEvent::MoveCenter);
}

void QVHealViewController::objectTranslationEndedAtLocation(pf::Point) {
    gestureEndedWithEvent(QVGestureEvent::MoveCenter);
}

// The translation is added to the present centre at each call, so it has to be the step since the
// last call, not the distance from the start.
void QVHealViewController::objectTranslated(pf::Point translation, pf::Point) {
    updateCenter(translatingTarget_, translation);
    redraw();
}

void QVHealViewController::objectRotationBeganAtLocation(pf::Point, double) {
    gestureBeganWithEvent(QVGestureEvent::OverlayRotation);
}

void QVHealViewController::objectRotationEndedAtLocation(pf::Point) {
    gestureEndedWithEvent(QVGestureEvent::OverlayRotation);
}

void QVHealViewController::objectRotated(double angle, pf::Point) {
    // The angle is a step as well, added to the widget's rotation; the processor's setter works
    // out the sign for the engine.
    if (auto* p = patchProcessor()) p->setRotation(p->rotation() + angle);
    redraw();
}

void QVHealViewController::objectScalingBeganAtLocation(pf::Point, double) {
    gestureBeganWithEvent(QVGestureEvent::OverlayScaling);
}

void QVHealViewController::objectScalingEndedAtLocation(pf::Point) {
    gestureEndedWithEvent(QVGestureEvent::OverlayScaling);
}

void QVHealViewController::objectScaled(double scale, pf::Point) {
    // The factor multiplies the present radius, so it too is relative to the last call.
    updateRadiusForScale(scale);
    redraw();
}

void QVHealViewController::updateCenter(bool target, pf::Point translation) {
    auto* p = patchProcessor();
    if (!p) return;
    const pf::Point old = target ? p->targetCenter() : p->sourceCenter();
    // The centre is held inside the image, not the whole disc. On an image 1000 wide, a centre at
    // x 990 moved by 30 stops at 1000.
    const pf::Point moved = positionInContent({old.x + translation.x, old.y + translation.y});
    if (target)
        p->setTargetCenter(moved);
    else
        p->setSourceCenter(moved);
}

// Half of the longer side: 2000 for an image of 4000 by 3000. Without a texture it is 0.
double QVHealViewController::maxRadius() const {
    if (!featureTexture()) return 0;
    const cv::Size2d size = featureTexture()->size();
    return std::max(size.width, size.height) / 2;
}

void QVHealViewController::updateRadiusForScale(double scale) {
    auto* p = patchProcessor();
    if (!p || !mvView()) return;
    const double s = mvView()->contentScaleFactor(), z = mvView()->zoomScale();
    const double newRadius = p->radius() * scale;
    // The lower limit is given in screen points, so zooming in allows smaller discs in content
    // pixels: with a scale factor of 2 and a zoom of 4, one point is half a pixel.
    const double a = kMinimalRadiusPoints * s / z, b = maxRadius();
    // On a small image the lower limit can exceed the upper one, so the two are ordered before the
    // clamp. Limits of 80 and 50 give the range from 50 to 80.
    const double clamped = std::clamp(newRadius, std::min(a, b), std::max(a, b));
    // The range above comes from the view and the texture, not from the processor's own bounds, so
    // agreement with them is asserted before the radius is set.
    MVAssert(clamped >= p->minRadius() && clamped <= p->maxRadius(),
             "Radius must be within image processor bounds. New radius: %g, Clamped radius %g, scaleFactor: %g, "
             "zoomScale: %g",
             newRadius, clamped, s, z);
    p->setRadius(clamped);
}

pf::Rect QVHealViewController::boundingRect() const {
    if (!featureTexture()) return pf::Rect::zero();
    const cv::Size2d size = featureTexture()->size();
    return pf::Rect::make(0, 0, size.width, size.height);
}

pf::Point QVHealViewController::positionInContent(pf::Point point) const {
    // Without a feature texture the rectangle is zero, and each point is pulled to the origin.
    const pf::Rect b = boundingRect();
    return {std::clamp(point.x, b.minX(), b.maxX()), std::clamp(point.y, b.minY(), b.maxY())};
}

// --- Category, trash and flatten.

void QVHealViewController::categorySelected(const QVFeatureItemCollectionPtr& category) {
    QVFeatureViewController::categorySelected(category);
    // After the base class has handled the choice, the handles follow the selected category; with
    // a patch, Mask makes them Inactive.
    updateWidgetVisibilityStateIfNeeded();
}

void QVHealViewController::deselectWidgetAndHideOverlayButtons() {
    const auto category = selectedCategory();
    // Tools is open but not at the widget's toolbar, so there is no selection to drop and hiding
    // the trash button is enough.
    if (!isWidgetToolbarVisible() && category && category->key() == "Tools") {
        hideStateBarItem(QVStateBarItemTrash);
        return;
    }
    if (model())
        if (auto tools = std::dynamic_pointer_cast<QVFeatureItemCollection>(model()->itemForKeyPath("Tools")))
            deselectItemInItemCollection(tools);
    hideStateBarItem(QVStateBarItemTrash);
}

void QVHealViewController::trashPressed() {
    const std::string description = trashUndoDescription();
    beginUndoTransaction(description);
    // Without a patch there are no handles to fade, so the reset happens at once within the
    // transaction.
    if (!hasWidgetForCurrentPatchMode()) {
        applyTrash();
        endUndoTransaction(description);
        return;
    }
    auto weak = weakSelf();
    // The handles are hidden first and the reset waits for the completion, since it takes away the
    // patch they belong to. The transaction stays open meanwhile and ends after the reset.
    setWidgetState(QVHealWidgetStateHidden, true, [weak, description] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->applyTrash();
        screen->endUndoTransaction(description);
    });
}

void QVHealViewController::applyTrash() {
    QVFeatureViewController::trashPressed();
    deselectWidgetAndHideOverlayButtons();
    resetFeature();
    // The last mode outlives the reset, so the Modes item goes on showing the mode that the next
    // tap will use.
    setModesRepresentativeItem(itemForCircularPatchMode(lastSelectedCircularPatchMode_));
}

void QVHealViewController::stateBarViewItemPressed(QVStateBarView& bar, std::uint64_t item) {
    // Flatten is taken over so that the handles can be hidden first; other items go to the base
    // class.
    if (item == QVStateBarItemFlatten)
        flattenWithWidget();
    else
        QVFeatureViewController::stateBarViewItemPressed(bar, item);
}

void QVHealViewController::flattenWithWidget() {
    if (!hasWidgetForCurrentPatchMode()) {
        applyFlatten();
        return;
    }
    auto weak = weakSelf();
    // As with trash, the work waits until the handles are hidden, but no transaction is opened
    // here.
    setWidgetState(QVHealWidgetStateHidden, true, [weak] {
        if (auto screen = weak.lock()) screen->applyFlatten();
    });
}

void QVHealViewController::applyFlatten() {
    QVFeatureViewController::flattenPressed();
    // After flattening, the widget's selection and the trash button go, as they do after trash;
    // here no call to `resetFeature` is made.
    deselectWidgetAndHideOverlayButtons();
    setModesRepresentativeItem(itemForCircularPatchMode(lastSelectedCircularPatchMode_));
}
