/*
 * Treats the processor as the one holder of the mask: taps, gestures, toolbar items and Trash
 * write into it, and observers of its keys carry the changes back to the toolbar, the state bar
 * and the canvas. Set-up has two stages, the behaviours once the feature views exist and the
 * processor observations, which are rebuilt whenever the processor is set up. Two flags, one
 * derived from the mask type and one set by showing and hiding, decide together whether the canvas
 * gets the mask gestures or the placing tap. Edits that belong together are bracketed by a begin
 * and an end on the processor's undo behaviour.
 */
#include "app/features/tone/dualmask/QVDualMaskViewController.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "platform/foundation/DispatchQueue.h"

// The three canvas behaviours stay null until viewDidCreateFeatureViews runs, which is why the
// methods below test them before use.
QVDualMaskViewController::QVDualMaskViewController(std::shared_ptr<QVSession> session,
                                                   std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

void QVDualMaskViewController::describe(pf::ClassDescription<QVDualMaskViewController>& d) {
    using C = QVDualMaskViewController;
    // isWidgetOn and interaction are computed and nothing here announces them directly. Their
    // observers hear of a change only through the dependent keys, so a new input to either value
    // must be added to its list.
    d.property("isWidgetHidden", &C::isWidgetHidden)
        .property("isWidgetBeingInteracted", &C::isWidgetBeingInteracted)
        .property("hasWidgetForCurrentMaskType", &C::hasWidgetForCurrentMaskType)
        .property("isWidgetOn", &C::isWidgetOn)
        .dependentKey("isWidgetOn", {"hasWidgetForCurrentMaskType", "isWidgetHidden"})
        .dependentKey("interaction", {"isWidgetOn", "showOriginal"});
    // An object of another class becomes a null item here, and maskTypeItemSelected returns early
    // on null.
    auto item = [](const std::shared_ptr<pf::Object>& o) { return std::dynamic_pointer_cast<QVFeatureItem>(o); };
    d.handler("widgetSelected", [](C& c) { c.widgetSelected(); });
    d.handler("widgetDeselected", [](C& c) { c.widgetDeselected(); });
    d.handler("maskTypeItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.maskTypeItemSelected(item(o)); });
    d.handler("maskTypeItemDeselected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.maskTypeItemDeselected(item(o)); });
    d.handler("maskTypeItemReset:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.maskTypeItemReset(item(o)); });
    d.handler("maskTypeDeselected", [](C& c) { c.maskTypeDeselected(); });
}

// Null both when there is no processor and when it does not implement the dual-mask interface. The
// pointer is borrowed, so each method fetches it anew instead of storing it, as the processor can
// be replaced.
QVDualMaskFeatureProcessing* QVDualMaskViewController::dualMaskProcessor() const {
    return dynamic_cast<QVDualMaskFeatureProcessing*>(imageProcessor().get());
}

cv::Size2d QVDualMaskViewController::contentSize() const {
    return mvView() ? mvView()->contentSize() : cv::Size2d(0, 0);
}

// A canvas that has not been laid out yet shows nothing; it will show the whole photo.
cv::Rect2d QVDualMaskViewController::visibleContentRectOrWholeContent() const {
    const cv::Rect2d visible = mvView() ? mvView()->visibleContentRect() : cv::Rect2d();
    if (visible.width > 0 && visible.height > 0) return visible;
    const cv::Size2d size = contentSize();
    return {0, 0, size.width, size.height};
}

// --- Set-up.

void QVDualMaskViewController::viewDidCreateFeatureViews() {
    QVFeatureViewController::viewDidCreateFeatureViews();
    setup();
}

void QVDualMaskViewController::setup() {
    setupWidgetInteractionBehavior();
    setupWidgetBehavior();
    setupPositioningBehavior();
    // Comes last because the observer's initial call sets the widget's opacity and is skipped
    // while widgetBehavior_ is null.
    setupShowOriginalObservation();
}

void QVDualMaskViewController::setupWidgetInteractionBehavior() {
    widgetInteractionBehavior_ = QVDualMaskInteractionBehavior::make(mvView());
    // The behaviour holds its delegate weakly, so handing it the screen that owns it creates no
    // ownership cycle.
    widgetInteractionBehavior_->setDelegate(self<QVDualMaskInteractionDelegate>());
    widgetInteractionBehavior_->setSpreadScaleFactor(kSpreadScaleFactor);
    // Before the processor exists the spread limits read as 0; the processor's set-up brings them.
    widgetInteractionBehavior_->setStateBounds(maskStateBounds());
}

void QVDualMaskViewController::setupWidgetBehavior() {
    widgetBehavior_ = std::make_shared<QVDualMaskWidgetBehavior>(mvView(), qv_containerView(kWidgetContainer),
                                                                 self<QVDualMaskStateProvider>());
    hideWidget();
}

void QVDualMaskViewController::setupPositioningBehavior() {
    positioningBehavior_ = QVTapGestureBehavior::make(mvView(), 1);
    positioningBehavior_->setDelegate(self<QVTapGestureDelegate>());
}

void QVDualMaskViewController::setupShowOriginalObservation() {
    auto weak = weakSelf();
    // The screen owns this observation, so the callback captures it weakly. Opacity is used rather
    // than isWidgetHidden, so the widget comes back in its earlier state once the original is no
    // longer shown.
    showOriginalObservation_ = qv_observeWithInitial(*this, "showOriginal", [weak](const pf::Value&, const pf::Value&) {
        if (auto screen = weak.lock(); screen && screen->widgetBehavior_)
            screen->widgetBehavior_->setWidgetOpacity(screen->showOriginal() ? 0 : 1);
    });
}

// The base setupImageProcessorObservers clears this list first, so a subclass has to call the base
// before it adds observations of its own, or they are dropped at once.
void QVDualMaskViewController::keepProcessorObservation(pf::Observation observation) {
    processorObservations_.push_back(std::move(observation));
}

void QVDualMaskViewController::setupImageProcessorObservers() {
    QVFeatureViewController::setupImageProcessorObservers();
    processorObservations_.clear();
    // The behaviour keeps its own copy of the bounds, so they are handed over again for each
    // processor. This stands before the early return so that limits of a previous processor do not
    // linger.
    if (widgetInteractionBehavior_) widgetInteractionBehavior_->setStateBounds(maskStateBounds());
    auto processor = imageProcessor();
    if (!processor || !dualMaskProcessor()) return;
    auto weak = weakSelf();
    // The initial call brings the widget flag, the toolbar selection and the state bar in line
    // with a processor that already has a mask type.
    keepProcessorObservation(qv_observeWithInitial(*processor, "maskType", [weak](const pf::Value&, const pf::Value&) {
        if (auto screen = weak.lock()) screen->maskTypeChanged();
    }));
    for (const char* key : {"center", "diameter", "spread", "angle"})
        keepProcessorObservation(qv_observeWithInitial(*processor, key, [weak](const pf::Value&, const pf::Value&) {
            if (auto screen = weak.lock(); screen && screen->mvView()) screen->mvView()->setNeedsDisplay();
        }));
}

void QVDualMaskViewController::viewDidAppear(bool animated) {
    QVFeatureViewController::viewDidAppear(animated);
    // The hook answers false here, so a default mask appears by itself only in subclasses that
    // override it.
    if (shouldInitiallySetupDefaultMask()) setupDefaultMaskWithoutUndoTransaction();
}

// --- State.

QVDualMaskType QVDualMaskViewController::maskType() const {
    auto* processor = dualMaskProcessor();
    return processor ? processor->maskType() : QVDualMaskType(QVDualMaskTypeNone);
}

QVDualMaskState QVDualMaskViewController::maskState() const {
    auto* processor = dualMaskProcessor();
    if (!processor) return {};
    return {processor->center(), processor->diameter(), processor->spread(), processor->angle()};
}

QVDualMaskStateBounds QVDualMaskViewController::maskStateBounds() const {
    const cv::Size2d size = contentSize();
    QVDualMaskStateBounds bounds;
    // Centres are pixel positions, so the largest is the last pixel: a content width of 4000 gives
    // 3999.
    bounds.maxCenterX = size.width - 1;
    bounds.maxCenterY = size.height - 1;
    if (auto* processor = dualMaskProcessor()) {
        bounds.minSpread = processor->minSpread();
        bounds.maxSpread = processor->maxSpread();
    }
    bounds.minDiameter = kMinimalDiameter;
    // The largest diameter is twice the content's diagonal. For 4000 by 3000 pixels the diagonal
    // is 5000 and the limit 10000.
    const float diagonal = std::sqrt(static_cast<float>(size.width) * static_cast<float>(size.width) +
                                     static_cast<float>(size.height) * static_cast<float>(size.height));
    bounds.maxDiameter = 2.0 * diagonal;
    return bounds;
}

void QVDualMaskViewController::updateHasWidgetForCurrentMaskType() {
    auto* processor = dualMaskProcessor();
    const bool hasWidget = processor && qv_dualMaskTypeHasWidget(processor->maskType());
    // Going from Radial to Linear keeps the flag true, so nothing is announced and the canvas
    // interaction is not evaluated again.
    if (hasWidget == hasWidgetForCurrentMaskType_) return;
    changeValue("hasWidgetForCurrentMaskType", [&] { hasWidgetForCurrentMaskType_ = hasWidget; });
}

void QVDualMaskViewController::setIsWidgetHidden(bool hidden) {
    // Forwarded before the comparison because isWidgetHidden_ starts as true: the first hideWidget
    // during set-up changes nothing here, yet a newly made widget behaviour still has to be told.
    if (widgetBehavior_) widgetBehavior_->setIsWidgetHidden(hidden);
    if (hidden == isWidgetHidden_) return;
    changeValue("isWidgetHidden", [&] { isWidgetHidden_ = hidden; });
}

std::optional<pf::Color> QVDualMaskViewController::widgetCenterHandleFillColor() const {
    return widgetBehavior_ ? widgetBehavior_->centerHandleFillColor() : std::nullopt;
}

void QVDualMaskViewController::setWidgetCenterHandleFillColor(const pf::Color& color) {
    // The colour is not remembered by the screen, so a call made before the feature views exist
    // has no effect.
    if (widgetBehavior_) widgetBehavior_->setCenterHandleFillColor(color);
}

// --- Canvas.

std::shared_ptr<QVFeatureInteraction> QVDualMaskViewController::defaultInteraction() const {
    // While the original is shown the base class's interaction applies, so neither the mask
    // gestures nor the placing tap are offered.
    if (showOriginal() || !widgetInteractionBehavior_ || !positioningBehavior_)
        return QVFeatureViewController::defaultInteraction();
    if (isWidgetOn()) return widgetInteractionBehavior_->interaction();
    return positioningBehavior_->interaction();
}

void QVDualMaskViewController::mvViewDrawOverlayAboveContentWithTransform(MVView& view,
                                                                          const pf::AffineTransform& transform) {
    QVFeatureViewController::mvViewDrawOverlayAboveContentWithTransform(view, transform);
    if (widgetBehavior_) widgetBehavior_->updateWithTransform(transform);
}

// --- Default mask and widget visibility.

void QVDualMaskViewController::setInitialWidgetCenter() {
    auto* processor = dualMaskProcessor();
    if (!processor || !mvView()) return;
    const cv::Rect2d visible = visibleContentRectOrWholeContent();
    // Centres on the visible part, not on the photo: a visible rectangle at (1000, 500) of 800 by
    // 600 gives (1400, 800).
    processor->setCenter({static_cast<float>(visible.x + visible.width / 2),
                          static_cast<float>(visible.y + visible.height / 2)});
}

void QVDualMaskViewController::setInitialWidgetDiameter() {
    auto* processor = dualMaskProcessor();
    if (!processor || !mvView()) return;
    const cv::Size2d size = contentSize();
    const cv::Rect2d visible = visibleContentRectOrWholeContent();
    // The side that is cropped more sets the zoom, so the mask shrinks as the user zooms in. With
    // 4000 by 3000 of content and 2000 by 1000 visible the ratios are 2 and 3, the zoom is 3 and
    // the normalized diameter is about 0.22 instead of 0.67.
    double zoom = 1;
    if (visible.width > 0 && visible.height > 0)
        zoom = std::max(size.width / visible.width, size.height / visible.height);
    // An empty content size gives a zoom of 0, which would make the division below infinite. The
    // negated test also catches NaN, which fails every comparison.
    if (!(zoom > 0) || !std::isfinite(zoom)) zoom = 1;
    processor->setNormalizedDiameter(kInitialDiameterFactor / zoom);
}

void QVDualMaskViewController::setupDefaultMask() {
    auto* processor = dualMaskProcessor();
    if (!processor) return;
    setInitialWidgetCenter();
    setInitialWidgetDiameter();
    // Set after centre and diameter, because the type's observer updates the widget flag and the
    // toolbar, and the geometry should be in place by then.
    processor->setMaskType(defaultMaskType());
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVDualMaskViewController::setupDefaultMaskWithoutUndoTransaction() {
    auto undo = processorUndoBehavior();
    // Disabling and enabling must stay paired around the set-up, otherwise later edits would be
    // affected too.
    if (undo) undo->disableTransactionStepsAfterCurrent();
    setupDefaultMask();
    if (undo) undo->enableTransactionStepsAfterCurrent();
}

void QVDualMaskViewController::showWidget() {
    // A mask that has already been placed keeps its centre and diameter when the widget is merely
    // shown again. Types without a widget have nothing to place.
    if (auto* processor = dualMaskProcessor();
        processor && qv_dualMaskTypeHasWidget(processor->maskType()) && !processor->hasPlacedMask()) {
        setInitialWidgetCenter();
        setInitialWidgetDiameter();
    }
    setIsWidgetHidden(false);
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVDualMaskViewController::hideWidget() {
    setIsWidgetHidden(true);
    if (mvView()) mvView()->setNeedsDisplay();
}

// --- Mask type, toolbar and state bar.

void QVDualMaskViewController::maskTypeChanged() {
    // Must come first: the selection update reads the flag it sets, and so does the default answer
    // of shouldShowStateBarTrash.
    updateHasWidgetForCurrentMaskType();
    updateWidgetItemSelectionIfNeeded();
    updateStateBarItems();
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVDualMaskViewController::updateWidgetItemSelectionIfNeeded() {
    if (!model()) return;
    auto widget = model()->itemForKeyPath("Tools.Widget");
    if (!widget) return;
    const auto container = widget->visualContainerItem();
    // The selection is touched only while the collection that holds the Widget item is the visible
    // one.
    if (!container || container != visibleCollection()) return;
    // When the type loses its widget, for example on a change to None, a selected Widget item is
    // deselected. When the type has one, the item is selected only if nothing else is, so another
    // tool's selection is not taken over.
    if (!hasWidgetForCurrentMaskType() && selectedItem() == widget) {
        deselectItemInItemCollection(container);
        return;
    }
    if (hasWidgetForCurrentMaskType() && !selectedItem()) selectItem(widget);
}

void QVDualMaskViewController::updateStateBarItems() {
    if (!stateBar()) return;
    if (shouldShowStateBarTrash())
        showStateBarItem(QVStateBarItemTrash, true);
    else
        hideStateBarItem(QVStateBarItemTrash);
}

void QVDualMaskViewController::selectWidgetItemIfPossible() {
    if (!model() || !hasWidgetForCurrentMaskType()) return;
    const auto visible = visibleCollection();
    // Checked at the time of the call because the asynchronous variant runs later, when the user
    // may already have left Tools.
    if (!visible || visible->keyPath() != "Tools") return;
    if (auto widget = model()->itemForKeyPath("Tools.Widget")) selectItem(widget);
}

void QVDualMaskViewController::selectWidgetItemIfPossibleAsync() {
    // After the toolbar has finished switching collections.
    auto weak = weakSelf();
    pf::DispatchQueue::main()->async([weak] {
        if (auto screen = weak.lock()) screen->selectWidgetItemIfPossible();
    });
}

void QVDualMaskViewController::categorySelected(const QVFeatureItemCollectionPtr& category) {
    // The base class handles a null category as well, so the check follows its call.
    QVFeatureViewController::categorySelected(category);
    if (!category) return;
    if (category->key() == "Tools")
        selectWidgetItemIfPossibleAsync();
    else if (category->key() == "Mask")
        hideWidget();
}

void QVDualMaskViewController::widgetSelected() {
    // The type has to be set before showWidget, which makes the widget visible but does not choose
    // a type.
    if (!hasWidgetForCurrentMaskType()) setupDefaultMask();
    showWidget();
}

void QVDualMaskViewController::widgetDeselected() {
    hideWidget();
}

void QVDualMaskViewController::maskTypeItemSelected(const QVFeatureItemPtr& item) {
    auto* processor = dualMaskProcessor();
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    if (!processor || !selectable) return;
    auto type = selectable->value().structValue<QVDualMaskType>();
    // An item whose value is missing, or is not a named mask type, is logged and leaves the mask
    // as it was.
    if (!type || !type->name()) {
        MVLogError("Mask type item %s has no mask type", item->keyPath().c_str());
        return;
    }
    // Set before showWidget, which reads the new type to decide whether the mask still needs its
    // first placement.
    processor->setMaskType(*type);
    showWidget();
}

void QVDualMaskViewController::maskTypeItemDeselected(const QVFeatureItemPtr&) {
    hideWidget();
}

void QVDualMaskViewController::maskTypeItemReset(const QVFeatureItemPtr&) {
    // Only centre and diameter are put back, relative to what is visible now. Type, spread and
    // angle stay.
    setInitialWidgetCenter();
    setInitialWidgetDiameter();
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVDualMaskViewController::maskTypeDeselected() {
    selectWidgetItemIfPossibleAsync();
}

// --- Undo texts.

QVFeatureItemPtr QVDualMaskViewController::itemForMaskType(const QVDualMaskType& type) const {
    if (!model()) return nullptr;
    // Constant and None fall to the default, so callers must cope with null;
    // playbackDescriptionForCurrentMaskType then gives no text.
    switch (type.value()) {
        case QVDualMaskTypeRadial:
            return model()->itemForKeyPath("Tools.MaskType.Radial");
        case QVDualMaskTypeLinear:
            return model()->itemForKeyPath("Tools.MaskType.Linear");
        case QVDualMaskTypeMirror:
            return model()->itemForKeyPath("Tools.MaskType.Mirror");
        default:
            return nullptr;
    }
}

std::optional<std::string> QVDualMaskViewController::playbackDescriptionForCurrentMaskType() const {
    auto item = itemForMaskType(maskType());
    if (!item) return std::nullopt;
    return qv_changeDescriptionForAction(item->localizedTitle());
}

// --- Gestures.

void QVDualMaskViewController::interactionBegan() {
    setProcessToScreen(true);
    changeValue("isWidgetBeingInteracted", [&] { isWidgetBeingInteracted_ = true; });
    // Keeps the state bar, and with it Trash, out of reach while the gesture's undo transaction is
    // open. interactionEnded must follow to enable it again and close the transaction.
    if (stateBar()) stateBar()->setUserInteractionEnabled(false);
    if (auto undo = processorUndoBehavior())
        undo->beginTransactionWithUndoDescription(playbackDescriptionForCurrentMaskType());
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVDualMaskViewController::updateProcessorState(const QVDualMaskState& state) {
    auto* processor = dualMaskProcessor();
    if (!processor) return;
    // All four values are written even if the gesture changed one. The interaction behaviour
    // starts from the current state and has already applied the bounds, so the others keep their
    // values and nothing is clamped here.
    processor->setCenter(state.center);
    processor->setDiameter(state.diameter);
    processor->setSpread(state.spread);
    processor->setAngle(state.angle);
}

void QVDualMaskViewController::interactionChangedState(const QVDualMaskState& state, bool) {
    updateProcessorState(state);
    // Only a display update is requested for each step; the content update waits for
    // interactionEnded.
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVDualMaskViewController::interactionEnded() {
    setProcessToScreen(false);
    changeValue("isWidgetBeingInteracted", [&] { isWidgetBeingInteracted_ = false; });
    if (stateBar()) stateBar()->setUserInteractionEnabled(true);
    if (auto undo = processorUndoBehavior())
        undo->endTransactionWithRedoDescription(playbackDescriptionForCurrentMaskType());
    // Done only at the end of a run, so the handles do not flip their direction in the middle of a
    // drag.
    updateWidgetSpreadHandlesDirection();
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVDualMaskViewController::updateWidgetSpreadHandlesDirection() {
    auto* processor = dualMaskProcessor();
    if (!processor || !widgetBehavior_) return;
    // The comparison is exact, so only a spread at the limit itself turns the handles inward: with
    // a maximum of 1, a spread of 0.99 still points outward.
    widgetBehavior_->setSpreadHandlesDirection(processor->spread() == processor->maxSpread()
                                                   ? QVSpreadHandlesDirectionInward
                                                   : QVSpreadHandlesDirectionOutward);
}

// --- Tap.

bool QVDualMaskViewController::shouldAllowPositionWithTap() const {
    const auto visible = visibleCollection();
    if (!visible) return false;
    const std::string keyPath = visible->keyPath();
    // In Tools a tap places the mask only while no item is selected. Among the mask types the
    // selection does not matter, and in other collections taps are ignored.
    if (keyPath == "Tools") return !selectedItem();
    return keyPath == "Tools.MaskType";
}

pf::Point QVDualMaskViewController::clampTapLocationToMaskStateBounds(pf::Point location) const {
    const QVDualMaskStateBounds bounds = maskStateBounds();
    // With 4000 pixels of width, a tap at x = 4010 just outside the photo lands on 3999 instead of
    // being refused.
    return {qv_clampToPair(location.x, bounds.minCenterX, bounds.maxCenterX),
            qv_clampToPair(location.y, bounds.minCenterY, bounds.maxCenterY)};
}

void QVDualMaskViewController::tapBehavior(QVTapGestureBehavior&, const std::vector<pf::Point>& locations) {
    MVParameterAssert(locations.size() == 1, "Expected tap gesture to contain exactly 1 location");
    if (!shouldAllowPositionWithTap()) return;
    const pf::Point point = clampTapLocationToMaskStateBounds(locations.front());
    widgetPositionedWithTapAtLocation({static_cast<float>(point.x), static_cast<float>(point.y)});
}

void QVDualMaskViewController::widgetPositionedWithTapAtLocation(MVVector2 location) {
    auto* processor = dualMaskProcessor();
    if (!processor) return;
    // Read before a default mask may change the type, so the undo and the redo text of this step
    // are the same.
    const auto description = playbackDescriptionForCurrentMaskType();
    auto undo = processorUndoBehavior();
    if (undo) undo->beginTransactionWithUndoDescription(description);
    if (!hasWidgetForCurrentMaskType()) setupDefaultMask();
    // Has to follow setupDefaultMask, which puts the centre in the middle of the visible area and
    // would overwrite the tapped location.
    processor->setCenter(location);
    if (mvView()) mvView()->setNeedsDisplayContent();
    // Still inside the transaction, so whatever selecting the Widget item changes in the processor
    // belongs to the same step.
    selectWidgetItemIfPossible();
    if (undo) undo->endTransactionWithRedoDescription(description);
}

// --- Trash and undo.

void QVDualMaskViewController::trashPressed() {
    auto processor = imageProcessor();
    if (!processor) return;
    // Looked up before the reset, since afterwards the type is None and has no item to take the
    // title from.
    const auto item = itemForMaskType(maskType());
    const std::string deletion =
        qv_descriptionForDualMaskDeletion(item ? std::optional<std::string>(item->localizedTitle()) : std::nullopt);
    auto undo = processorUndoBehavior();
    if (undo) undo->beginTransactionWithUndoDescription(qv_undoDescriptionForAction(deletion));
    // The reset visits the keys in no fixed order while the subclasses' observers react to each
    // change; with their automatic switches held back and their mask-type rules applied once the
    // model is at its defaults, the end state is the same whatever the order.
    isResettingInputModel_ = true;
    try {
        processor->resetInputModel();
    } catch (...) {  // restores the state it changed, then passes the exception on
        isResettingInputModel_ = false;
        if (undo) undo->endTransactionWithRedoDescription(qv_redoDescriptionForAction(deletion));
        throw;
    }
    isResettingInputModel_ = false;
    // Runs with the flag already cleared, so a rule that checks isResettingInputModel is not held
    // back, and before the transaction ends, so its changes are undone together with the deletion.
    applyMaskTypeRules();
    // Repeated after the rules because shouldShowStateBarTrash is virtual and a subclass may base
    // it on more than the mask type.
    updateStateBarItems();
    if (undo) undo->endTransactionWithRedoDescription(qv_redoDescriptionForAction(deletion));
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVDualMaskViewController::undoState() {
    QVFeatureViewController::undoState();
    // Asked after the base has undone its step. Once nothing is left to undo, screens that open
    // with a default mask get it back, placed for the part visible now.
    if (shouldInitiallySetupDefaultMask() && featureUndoBehavior() && !featureUndoBehavior()->canUndo())
        setupDefaultMaskWithoutUndoTransaction();
}
