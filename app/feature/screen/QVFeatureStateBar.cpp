/*
 * Watches key paths on the feature screen, turns their changes into shown, hidden, enabled or
 * disabled state bar buttons, and turns presses and touches into screen calls. The observers go
 * through the screen's own showStateBarItem, hideStateBarItem and updateUndoRedoStateBarButtons
 * and do not reach for the bar themselves. createListeners looks at the undo behaviour, the model
 * and the processor to choose what it observes, so these have to be in place before it runs.
 * createHidingBehavior takes the bar as it is at that moment.
 */
#include "app/feature/screen/QVFeatureStateBar.h"

#include <algorithm>
#include <string>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarHidingBehavior.h"

namespace {
// The mask behaviour's state when the screen has one; a screen without one is never simple.
bool featureStateBarMaskAtSimpleState(const pf::Object& screen) {
    // A failed lookup leaves through the short circuit before value is dereferenced. The answer is
    // then false, so a missing mask never keeps Flatten hidden.
    auto value = screen.valueForKeyPath("maskBehavior.maskAtSimpleState");
    return value.ok() && value->boolValue();
}

bool featureStateBarCanUndo(const std::shared_ptr<QVFeatureUndoBehavior>& behavior) {
    return behavior && behavior->canUndo();
}
}  // namespace

void QVFeatureStateBar::showItem(std::uint64_t item, bool enabled) {
    // The list is asked for on each call, so a change in what the screen hides takes effect the
    // next time an item is shown.
    const auto hidden = screen_.hiddenStateBarItems();
    const auto& bar = screen_.stateBar();
    if (std::find(hidden.begin(), hidden.end(), item) != hidden.end() || !bar) return;
    // The enabled state is set before the item shows, so it does not come into view in the state
    // its last showing left behind.
    if (enabled)
        bar->enableItem(item);
    else
        bar->disableItem(item);
    bar->showItem(item);
}

void QVFeatureStateBar::hideItem(std::uint64_t item) {
    if (screen_.stateBar()) screen_.stateBar()->hideItem(item);
}

void QVFeatureStateBar::updateUndoRedoButtons() {
    const auto& undo = screen_.featureUndoBehavior();
    // A screen without an undo behaviour gets false for both, so both buttons hide. Otherwise the
    // two come and go as a pair: after the only step is undone, canUndo is false and canRedo true,
    // and Undo stays visible but disabled beside Redo.
    const bool canUndo = undo && undo->canUndo();
    const bool canRedo = undo && undo->canRedo();
    if (!canUndo && !canRedo) {
        screen_.hideStateBarItem(QVStateBarItemUndo);
        screen_.hideStateBarItem(QVStateBarItemRedo);
        return;
    }
    screen_.showStateBarItem(QVStateBarItemUndo, canUndo);
    screen_.showStateBarItem(QVStateBarItemRedo, canRedo);
}

void QVFeatureStateBar::createListeners() {
    // Dropping the earlier observations first lets a second call replace the set instead of adding
    // to it.
    observations_.clear();
    // The screen owns this object, which holds the observations. A strong pointer in their
    // closures would make a cycle that keeps the screen alive.
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    // Every notification counts: the undo behaviour announces its availability after the history
    // changed, so the value before and after such a notification read the same.
    auto listener = [weakScreen](void (*update)(QVFeatureViewController&)) {
        return [weakScreen, update](const pf::KeyValueChange&) {
            if (auto screen = weakScreen.lock()) update(*screen);
        };
    };
    auto observeAll = [&](const std::vector<std::string>& keyPaths, void (*update)(QVFeatureViewController&)) {
        for (const std::string& keyPath : keyPaths)
            observations_.push_back(
                screen_.observe(keyPath, pf::ObservingOptions::Initial | pf::ObservingOptions::New, listener(update)));
    };
    // Read once for the whole setup: an undo behaviour that arrives later is not observed until
    // this method runs again.
    const bool hasUndo = screen_.featureUndoBehavior() != nullptr;

    // Compare shows while there is something to compare with: a changed processor or a history.
    std::vector<std::string> compareKeys{"imageProcessorAtPassthroughState"};
    if (hasUndo) compareKeys.push_back("featureUndoBehavior.canUndo");
    // The update is a plain function pointer, so this lambda cannot capture and reads everything
    // from the screen it is given. With the processor back at passthrough but a step left to undo,
    // Compare still shows.
    observeAll(compareKeys, [](QVFeatureViewController& s) {
        if (s.imageProcessorAtPassthroughState() && !featureStateBarCanUndo(s.featureUndoBehavior()))
            s.hideStateBarItem(QVStateBarItemCompare);
        else
            s.showStateBarItem(QVStateBarItemCompare, true);
    });

    // Flatten only makes sense for a processor that leaves the photo alone at its defaults, and
    // only once it changes it.
    const auto& model = screen_.model();
    if (model->hasFlatten() && screen_.imageProcessor()->classIsPassthroughForDefaultInputModel()) {
        std::vector<std::string> flattenKeys{"imageProcessorAtPassthroughState"};
        // The mask is observed only when the screen's class declares the property and the model
        // does not ask for Flatten on the first change. The handler below tests the same model
        // flag, so key paths and condition have to change together.
        if (!model->showsFlattenOnFirstChange() && qv_classOfProperty(screen_.objectClass(), "maskBehavior"))
            flattenKeys.push_back("maskBehavior.maskAtSimpleState");
        observeAll(flattenKeys, [](QVFeatureViewController& s) {
            if (s.imageProcessorAtPassthroughState() ||
                (!s.model()->showsFlattenOnFirstChange() && featureStateBarMaskAtSimpleState(s)))
                s.hideStateBarItem(QVStateBarItemFlatten);
            else
                s.showStateBarItem(QVStateBarItemFlatten, true);
        });
    }

    // Without a history nothing would ever notify, so one direct call settles both buttons.
    if (hasUndo)
        observeAll({"featureUndoBehavior.canUndo", "featureUndoBehavior.canRedo"},
                   [](QVFeatureViewController& s) { s.updateUndoRedoStateBarButtons(); });
    else
        screen_.updateUndoRedoStateBarButtons();
}

void QVFeatureStateBar::createHidingBehavior() {
    hidingBehavior_ = QVStateBarHidingBehavior::make(screen_.stateBar());
    // Strokes passing just above or below the bar count as touching it.
    hidingBehavior_->setHitAreaInsets(pf::EdgeInsets{-5, 0, -5, 0});
    // Mask strokes running under the bar hide it.
    if (const auto& mask = screen_.maskBehavior()) mask->attachListener(hidingBehavior_);
}

void QVFeatureStateBar::itemPressed(std::uint64_t item) {
    switch (item) {
        case QVStateBarItemUndo:
            screen_.undoState();
            break;
        case QVStateBarItemRedo:
            screen_.redoState();
            break;
        case QVStateBarItemTrash:
            screen_.trashPressed();
            break;
        case QVStateBarItemFlatten:
            screen_.flattenPressed();
            break;
        case QVStateBarItemAdd:
            screen_.addPressed();
            break;
        // Compare ends up here, since it works through touch down and touch up and a completed
        // press adds nothing.
        default:
            break;
    }
}

void QVFeatureStateBar::itemTouchedDown(std::uint64_t item) {
    if (item != QVStateBarItemCompare) return;
    // The begin event goes out before the original shows, and itemTouchedUp posts the end event
    // after it is gone, so the gesture on the bus encloses the whole comparison.
    QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::ComparePress));
    screen_.setShowOriginal(true);
}

void QVFeatureStateBar::itemTouchedUp(std::uint64_t item) {
    if (item != QVStateBarItemCompare) return;
    screen_.setShowOriginal(false);
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::ComparePress));
}
