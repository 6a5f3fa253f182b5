/*
 * Turns the toolbars' calls about items and categories into screen hooks, undo steps and value
 * resets. A call first updates selectedItem_ or selectedCategory_, then runs the screen's hooks;
 * their base behaviour comes back here and looks for a handler named after the item's key.
 * Selecting, toggling and resetting by long press run between beginItemTransaction and
 * endItemTransaction, so the hooks' changes fall into one step. Selection from code goes the other
 * way: it asks the toolbars to change. A reset prefers a named handler and otherwise restores the
 * default at the item's value key path.
 */
#include "app/feature/screen/QVFeatureItems.h"

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/behaviors/QVPresetBehavior.h"
#include "app/feature/collections/QVFeatureBrushControlItemCollection.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/library/items/QVFeaturePhotosCategory.h"

namespace {
// Calls the handler named after the item: the container's key with the subitem suffix and the
// item as argument for a subitem, the item's own key with the plain suffix otherwise.
void performFeatureItemNamedHandler(pf::Object& screen, const QVFeatureItemPtr& item, std::string_view subitemSuffix,
                                    std::string_view itemSuffix) {
    // A subitem in a container keyed "Frames" gets the name made of "Frames" and "ItemSelected:",
    // with the item as argument; a plain item keyed "Blur" gets "Blur" and "Selected", with none.
    // An empty key calls nothing. A subitem must have a container, which is used here without a
    // null test.
    if (QVFeatureViewController::isSubitem(*item)) {
        const std::string key = item->visualContainerItem()->key();
        if (!key.empty()) qv_safePerformSelectorWithPrefix(screen, key, subitemSuffix, pf::Value(item));
    } else if (!item->key().empty()) {
        qv_safePerformSelectorWithPrefix(screen, item->key(), itemSuffix);
    }
}

// A missing key path and an empty one both count as no value.
bool featureItemHasValueKeyPath(const QVFeatureItem& item) {
    const auto& keyPath = item.targetObjectValueKeyPath();
    return keyPath && !keyPath->empty();
}
}  // namespace

void QVFeatureItems::setSelectedCategory(QVFeatureItemCollectionPtr category) {
    // Choosing the current category again, or clearing when none is selected, runs no hooks.
    if (category == selectedCategory_) return;
    // Cleared before the hook so that categoryDeselected sees no selected category.
    QVFeatureItemCollectionPtr old = std::move(selectedCategory_);
    selectedCategory_ = nullptr;
    if (old) screen_.categoryDeselected(old);
    // Stored before categorySelected, so that hook can read it from the screen. Going from A to B
    // gives categoryDeselected(A) with no category set, then categorySelected(B) with B set; going
    // from A to null gives just the first.
    selectedCategory_ = std::move(category);
    if (selectedCategory_) screen_.categorySelected(selectedCategory_);
}

// --- The toolbars' delegate calls.

void QVFeatureItems::willDeselectCategory(const QVFeatureItemCollectionPtr& category) {
    if (std::dynamic_pointer_cast<QVFeaturePhotosCategory>(category)) screen_.hidePhotoDrawer();
    setSelectedCategory(nullptr);
}

// The order matters: the old item is deselected while the old category is still set, then the
// category changes, and the preset behaviour and the photo drawer follow the new one.
void QVFeatureItems::didSelectCategory(const QVFeatureItemCollectionPtr& category) {
    // An item of the old category never stays selected across the change.
    QVFeatureItemPtr previous = std::move(selectedItem_);
    selectedItem_ = nullptr;
    screen_.updateFeatureInteractionForSelectedItem();
    // The local pointer keeps the item alive for the hook, which already sees no selected item.
    if (previous) screen_.itemDeselected(previous);
    setSelectedCategory(category);
    if (const auto& presetBehavior = screen_.presetBehavior()) {
        const auto& presets = presetBehavior->presetsCategory();
        // The two pointers are compared by address, as they may differ in static type. With no
        // presets category or no selected category the result is false, so two nulls do not count
        // as a match.
        presetBehavior->setIsPresetsCategoryActive(presets && selectedCategory_ &&
                                                   static_cast<const void*>(presets.get()) ==
                                                       static_cast<const void*>(selectedCategory_.get()));
    }
    if (std::dynamic_pointer_cast<QVFeaturePhotosCategory>(category)) screen_.showPhotoDrawer();
}

// The previous item gets no itemDeselected from here; willDeselectItem and didSelectCategory send
// it.
void QVFeatureItems::didSelectItem(const QVFeatureItemPtr& item) {
    // Whatever the selection does to the processor is one undo step.
    screen_.beginItemTransaction(screen_.undoDescriptionForSelectionOfItem(item));
    selectedItem_ = item;
    screen_.updateFeatureInteractionForSelectedItem();
    screen_.itemSelected(item);
    // Runs inside the transaction, so the change of preset is undone together with the selection.
    if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item); preset && screen_.presetBehavior())
        screen_.presetBehavior()->setActivePresetItem(preset);
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) screen_.colorItemSelected(item);
    // A collection is selected just long enough for the hooks above to see it. Afterwards there is
    // no selected item, so didTapToggleItem would assert for a collection.
    if (std::dynamic_pointer_cast<QVFeatureItemCollection>(item)) selectedItem_ = nullptr;
    // The redo text is asked for after the selection has taken effect, the undo text before
    // anything changed.
    screen_.endItemTransaction(screen_.redoDescriptionForSelectionOfItem(item));
}

// The selection is cleared before the hooks, so they see none. No item transaction is opened here,
// so deselecting makes no step by itself.
void QVFeatureItems::willDeselectItem(const QVFeatureItemPtr& item) {
    selectedItem_ = nullptr;
    screen_.updateFeatureInteractionForSelectedItem();
    screen_.itemDeselected(item);
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) screen_.colorItemDeselected(item);
}

void QVFeatureItems::didLongPressItem(const QVFeatureItemPtr& item) {
    // Presets do not react to a long press; a null item is ignored.
    if (!item || std::dynamic_pointer_cast<QVFeaturePresetItem>(item)) return;
    // There is no text yet: it is made after the reset, when the item already has its new state.
    screen_.beginItemTransaction(std::nullopt);
    screen_.itemReset(item);
    screen_.endItemTransaction(screen_.playbackDescriptionForResetOfItem(item));
    QVEventBus::post(QVButtonPressedEvent::button(item->keyPath(), QVButtonPressedEvent::Reset));
}

void QVFeatureItems::didTapToggleItem(const QVFeatureItemPtr& item) {
    // The toggle applies to the selected item alone; a null item fails the assertion too, even
    // when nothing is selected.
    if (!item || item != selectedItem_)
        MVRaiseParameterAssertion(
            "item == selectedItem", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Can not toggle deselected item %s", item ? item->keyPath().c_str() : "(null)"));
    screen_.beginItemTransaction(std::nullopt);
    screen_.itemToggled(item);
    screen_.endItemTransaction(screen_.playbackDescriptionForToggleOfItem(item));
}

// --- Item events.

void QVFeatureItems::itemSelected(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(screen_, item, "ItemSelected:", "Selected");
    screen_.reactOnSelectionOfItem(item);
}

void QVFeatureItems::itemDeselected(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(screen_, item, "ItemDeselected:", "Deselected");
    screen_.reactOnDeselectionOfItem(item);
}

// Unlike selecting and deselecting, toggling has no general reaction after the named handler.
void QVFeatureItems::itemToggled(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(screen_, item, "ItemToggled:", "Toggled");
}

void QVFeatureItems::itemReset(const QVFeatureItemPtr& item) {
    if (QVFeatureViewController::isSubitem(*item)) {
        auto container = item->visualContainerItem();
        if (!container->key().empty()) {
            const std::string name = qv_selectorNameWithPrefix(container->key(), "ItemReset:");
            // Tested here because the answer decides the path: a handler replaces the default
            // reset entirely, and without one the value reset below is tried.
            if (screen_.respondsTo(name)) {
                qv_safePerformSelector(screen_, name, pf::Value(item));
                return;
            }
        }
        // A one-of-many choice resets as its collection's value.
        if (featureItemHasValueKeyPath(*container)) screen_.resetValueForItem(container);
        // A subitem stops here even if its container has no value key path; its own key and key
        // path are not tried.
        return;
    }
    if (!item->key().empty()) {
        const std::string name = qv_selectorNameWithPrefix(item->key(), "Reset");
        if (screen_.respondsTo(name)) {
            qv_safePerformSelector(screen_, name);
            return;
        }
    }
    // resetValueForItem asserts on an item without a key path, so such an item is filtered out and
    // stays unchanged.
    if (featureItemHasValueKeyPath(*item)) screen_.resetValueForItem(item);
}

// Goes by the item's own key even when the item sits in a container, and runs no general reaction.
void QVFeatureItems::maskItemSelected(const QVFeatureItemPtr& item) {
    if (item && !item->key().empty()) qv_safePerformSelectorWithPrefix(screen_, item->key(), "Selected");
}

// --- Selection from code.

void QVFeatureItems::selectItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(item);
    const auto& toolbars = screen_.toolbarsViewController();
    if (!toolbars) return;
    const auto container = item->visualContainerItem();
    // The delegate is called just for a real change on show: not for the item or category already
    // selected, nor for an item whose container is not the visible collection. An item without a
    // container passes the last test.
    const bool callDelegate =
        item != selectedItem_ &&
        static_cast<const void*>(item.get()) != static_cast<const void*>(selectedCategory_.get()) &&
        (!container || container == screen_.visibleCollection());
    toolbars->selectItem(item, true, callDelegate);
}

void QVFeatureItems::deselectSelectedItem() {
    if (!selectedItem_) return;
    const auto visible = screen_.visibleCollection();
    if (selectedItem_->visualContainerItem() != visible)
        MVRaiseAssertion(
            "selectedItem.visualContainerItem == visibleCollection", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat(
                "Currently selected item (%s) is expected to be contained in the currently visible collection (%s)",
                selectedItem_->keyPath().c_str(), visible ? visible->keyPath().c_str() : "(null)"));
    // The check above ensures that the visible collection holds the selected item. selectedItem_
    // is not cleared here but in willDeselectItem.
    screen_.toolbarsViewController()->deselectSelectedSubitemInItemCollection(visible, true);
}

void QVFeatureItems::deselectItemInItemCollection(const QVFeatureItemCollectionPtr& collection) {
    const auto& toolbars = screen_.toolbarsViewController();
    if (!toolbars) return;
    toolbars->deselectSelectedSubitemInItemCollection(collection, collection == screen_.visibleCollection());
}

void QVFeatureItems::listenForVisibleCollectionChanges() {
    // The screen's visible collection is the toolbars'; their key is the one observed.
    const auto& toolbars = screen_.toolbarsViewController();
    // Without toolbars nothing is observed, so call this once they exist.
    if (!toolbars) return;
    // The screen owns this object, which keeps the observation; a strong pointer in the callback
    // would keep the screen alive through its own member.
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    visibleCollectionObservation_ =
        qv_observe(*toolbars, "visibleCollection", [weakScreen](const pf::Value&, const pf::Value& newValue) {
            auto screen = weakScreen.lock();
            if (!screen) return;
            screen->visibleCollectionChangedTo(newValue.isNull() ? nullptr
                                                                 : newValue.objectAs<QVFeatureItemCollection>());
        });
}

// --- Value resets.

void QVFeatureItems::resetValueForItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(item);
    if (!featureItemHasValueKeyPath(*item))
        MVRaiseParameterAssertion(
            "item.targetObjectValueKeyPath", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Can not reset value for item: %s, no target object value attached to this item.",
                               item->keyPath().c_str()));
    // A copy, so the path stays the same even if a hook changes the item.
    const std::string keyPath = *item->targetObjectValueKeyPath();
    auto target = screen_.targetObjectForFeatureItem(*item);
    // Leaves before the first hook, so no adjustment begins that would not end.
    if (!target) return;
    screen_.preValueResetForItem(item);
    screen_.resetValueAtKeyPath(keyPath, *target);
    screen_.postValueResetForItem(item, keyPath, *target);
}

void QVFeatureItems::preValueResetForItem(const QVFeatureItemPtr& item) {
    // postValueResetForItem makes the same test, so itemAdjustBegan and itemAdjustEnded stay
    // paired. An override of one step must keep that pairing.
    if (!item->nonAdjustable()) screen_.itemAdjustBegan(item);
}

void QVFeatureItems::resetValueAtKeyPath(const std::string& keyPath, pf::Object& target) {
    // A processor resets the key itself; for other targets the default is looked up and written
    // through the key path.
    if (auto* processor = dynamic_cast<MVImageProcessor*>(&target)) {
        processor->resetValueForKey(keyPath);
        return;
    }
    // A failed write is logged and not reported to the caller, so the closing step still runs.
    if (auto status = target.setValueForKeyPath(qv_defaultValueForKeyPath(target, keyPath), keyPath); !status.ok())
        MVLogError("Resetting %s failed: %s", keyPath.c_str(), qv_errorCauseDescription(status.error()).c_str());
}

void QVFeatureItems::postValueResetForItem(const QVFeatureItemPtr& item, const std::string& keyPath,
                                           pf::Object& target) {
    // No adjustment events are sent for such an item, so the redraw is requested directly.
    if (item->nonAdjustable()) {
        if (screen_.mvView()) screen_.mvView()->setNeedsDisplayContent();
    } else {
        // Read back from the target, so the event carries the value it now holds; a value that
        // can't be read is reported as 0.0.
        auto value = target.valueForKeyPath(keyPath);
        screen_.itemAdjustedToValue(item, value.ok() ? value->doubleValue() : 0.0);
        screen_.itemAdjustEnded(item);
    }
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) screen_.updateColorPickerWithItem(item);
}
