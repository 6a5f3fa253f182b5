/*
 * Turns toolbar events into changes of the feature's processor, undo steps and redraws. A
 * selection, toggle, reset or drag opens a transaction, runs its handlers and closes the
 * transaction with a description of the outcome. Handlers are looked up at run time by a name made
 * from the item's or container's key, so a screen reacts by responding to that name. selectedItem_
 * and selectedCategory_ are changed before the matching handlers run, so those see the new state.
 * Resetting an adjustable value goes through the drag methods, so it is recorded and drawn like a
 * drag.
 */
#include "app/feature/screen/QVFeatureViewController.h"

#include <algorithm>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/collections/QVFeatureBrushControlItemCollection.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/storage/projects/QVSession.h"

// What the toolbars' items do on a feature screen: value drags, presets, the compare button's
// touches, item and category events with the handlers named after their keys, selection from
// code and value resets.

// --- Value drags.

namespace {
std::string featureScreenPresentableValue(const QVFeatureItem& item) {
    return item.presentableValue().value_or("");
}

// The key-named handler of a value change: "<key>ValueChangeBegan" and so on, as for item events.
bool performFeatureValueHandler(pf::Object& screen, const QVFeatureItem& item, std::string_view suffix,
                                const std::optional<pf::Value>& argument = std::nullopt) {
    // An item without a key has no handler, as the name would be the bare suffix. The result tells
    // the caller whether a handler ran; itemAdjustedToValue alone uses it.
    if (item.key().empty()) return false;
    const std::string name = qv_selectorNameWithPrefix(item.key(), suffix);
    if (!screen.respondsTo(name)) return false;
    if (argument)
        qv_safePerformSelector(screen, name, *argument);
    else
        qv_safePerformSelector(screen, name);
    return true;
}
}  // namespace

// A drag is one undo step, opened with the value it starts from and closed with the value it ends at.
void QVFeatureViewController::itemAdjustBegan(const std::shared_ptr<QVFeatureItem>& item) {
    beginItemTransaction(playbackDescriptionForAdjustmentOfItem(item, featureScreenPresentableValue(*item)));
    performFeatureValueHandler(*this, *item, "ValueChangeBegan");
    // While this is set, mvViewDrawProcessedContent lets a processor with screen processing draw
    // into the framebuffer directly; other processors still show their texture.
    processToScreen_ = true;
}

void QVFeatureViewController::itemAdjustedToValue(const std::shared_ptr<QVFeatureItem>& item, double value) {
    // A handler for the value takes the change over completely, including the request to redraw.
    // The handlers for the beginning and end of a drag run in addition to the default work.
    if (performFeatureValueHandler(*this, *item, "ValueChanged:", pf::Value(value))) return;
    if (!isProcessorTargetObjectForFeatureItem(*item)) return;
    // With screen processing each step only redraws: the processor draws the visible rectangle
    // straight to the screen. Otherwise the output texture is stale.
    if (supportsScreenProcessing_)
        mvView()->setNeedsDisplay();
    else
        mvView()->setNeedsDisplayContent();
}

void QVFeatureViewController::itemAdjustEnded(const std::shared_ptr<QVFeatureItem>& item) {
    // One full-resolution render brings the output texture up to what the screen showed.
    if (supportsScreenProcessing_ && isProcessorTargetObjectForFeatureItem(*item)) mvView()->setNeedsDisplayContent();
    performFeatureValueHandler(*this, *item, "ValueChangeEnded");
    // Drawing goes back to the output texture, unless featureTextureBehindScreen_ says that
    // texture is still out of date.
    processToScreen_ = false;
    endItemTransaction(playbackDescriptionForAdjustmentOfItem(item, featureScreenPresentableValue(*item)));
}

void QVFeatureViewController::presetBehaviorActivePresetChanged(QVPresetBehavior&, const QVFeaturePresetItemPtr& from,
                                                                const QVFeaturePresetItemPtr& to) {
    updateActivePresetFrom(from, to);
}

void QVFeatureViewController::updateActivePresetFrom(const QVFeaturePresetItemPtr& from,
                                                     const QVFeaturePresetItemPtr& to) {
    // The old preset is unset before the new one is set, so that presetUnset cannot undo what
    // presetSet has applied. Either may be empty: no from means nothing was active, no to means
    // the preset was left.
    if (from) presetUnset(from);
    if (to) presetSet(to);
    if (!mvView()) return;
    // A drag that leaves the preset draws to the screen; its end renders the content once.
    if (processToScreen_ && supportsScreenProcessing_)
        mvView()->setNeedsDisplay();
    else
        mvView()->setNeedsDisplayContent();
}

void QVFeatureViewController::stateBarViewItemTouchedDown(QVStateBarView&, std::uint64_t item) {
    if (item != QVStateBarItemCompare) return;
    QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::ComparePress));
    // alternativeContentTexture now offers the session's main screen texture, and
    // mvViewDrawProcessedContent declines to draw the processed one.
    setShowOriginal(true);
}

void QVFeatureViewController::stateBarViewItemTouchedUp(QVStateBarView&, std::uint64_t item) {
    if (item != QVStateBarItemCompare) return;
    setShowOriginal(false);
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::ComparePress));
}

// --- Item, category and preset events.

bool QVFeatureViewController::isSubitem(const QVFeatureItem& item) {
    auto container = item.visualContainerItem();
    return container && container->isOneOfManyCollection();
}

void QVFeatureViewController::setSelectedCategory(QVFeatureItemCollectionPtr category) {
    // Selecting the same category again runs no hooks. Going from A to B calls
    // categoryDeselected(A) and then categorySelected(B); if
    // toolbarViewControllerWillDeselectCategory has already set null, only the second call is
    // left.
    if (category == selectedCategory_) return;
    // Cleared before the hook so that categoryDeselected sees no selected category.
    QVFeatureItemCollectionPtr old = std::move(selectedCategory_);
    selectedCategory_ = nullptr;
    if (old) categoryDeselected(old);
    selectedCategory_ = std::move(category);
    if (selectedCategory_) categorySelected(selectedCategory_);
}

// Without an undo behaviour this and endItemTransaction do nothing, so callers pair them without a
// check. Each begin needs its end on every path.
void QVFeatureViewController::beginItemTransaction(const std::optional<std::string>& undoDescription) {
    if (processorUndoBehavior()) processorUndoBehavior()->beginTransactionWithUndoDescription(undoDescription);
}

void QVFeatureViewController::endItemTransaction(const std::optional<std::string>& redoDescription) {
    if (processorUndoBehavior()) processorUndoBehavior()->endTransactionWithRedoDescription(redoDescription);
}

void QVFeatureViewController::toolbarViewControllerWillDeselectCategory(QVToolbarsViewController&,
                                                                        const QVFeatureItemCollectionPtr& category) {
    if (std::dynamic_pointer_cast<QVFeaturePhotosCategory>(category)) hidePhotoDrawer();
    setSelectedCategory(nullptr);
}

void QVFeatureViewController::toolbarViewControllerDidSelectCategory(QVToolbarsViewController&,
                                                                     const QVFeatureItemCollectionPtr& category) {
    // An item of the old category never stays selected across the change.
    QVFeatureItemPtr previous = std::move(selectedItem_);
    // Emptied before the interaction update and itemDeselected, which therefore find no selection.
    // The old item is let go while the category change is still ahead, so item handlers run before
    // category handlers.
    selectedItem_ = nullptr;
    updateFeatureInteractionForSelectedItem();
    if (previous) itemDeselected(previous);
    setSelectedCategory(category);
    if (presetBehavior_) {
        // Compared by address: the presets count as active only while their own collection is the
        // selected category. A missing presets category or an empty selection gives false.
        const auto& presets = presetBehavior_->presetsCategory();
        presetBehavior_->setIsPresetsCategoryActive(presets && selectedCategory_ &&
                                                    static_cast<const void*>(presets.get()) ==
                                                        static_cast<const void*>(selectedCategory_.get()));
    }
    if (std::dynamic_pointer_cast<QVFeaturePhotosCategory>(category)) showPhotoDrawer();
}

void QVFeatureViewController::toolbarViewControllerDidSelectItem(QVToolbarsViewController&,
                                                                 const QVFeatureItemPtr& item) {
    // Whatever the selection does to the processor is one undo step.
    beginItemTransaction(undoDescriptionForSelectionOfItem(item));
    selectedItem_ = item;
    updateFeatureInteractionForSelectedItem();
    itemSelected(item);
    if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item); preset && presetBehavior_)
        presetBehavior_->setActivePresetItem(preset);
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) colorItemSelected(item);
    // A collection item is held in selectedItem_ only while its handlers run. Afterwards the field
    // is empty, so deselectSelectedItem has nothing to do until an item inside is picked.
    if (std::dynamic_pointer_cast<QVFeatureItemCollection>(item)) selectedItem_ = nullptr;
    endItemTransaction(redoDescriptionForSelectionOfItem(item));
}

void QVFeatureViewController::toolbarViewControllerWillDeselectItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    selectedItem_ = nullptr;
    updateFeatureInteractionForSelectedItem();
    itemDeselected(item);
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) colorItemDeselected(item);
}

void QVFeatureViewController::toolbarViewControllerDidLongPressItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    if (!item || std::dynamic_pointer_cast<QVFeaturePresetItem>(item)) return;
    // An adjustable item reset by value opens a second transaction inside this one, through
    // itemAdjustBegan. Both are closed in turn, the inner by itemAdjustEnded and the outer below.
    beginItemTransaction(std::nullopt);
    itemReset(item);
    endItemTransaction(playbackDescriptionForResetOfItem(item));
    QVEventBus::post(QVButtonPressedEvent::button(item->keyPath(), QVButtonPressedEvent::Reset));
}

void QVFeatureViewController::toolbarViewControllerDidTapToggleItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    if (!item || item != selectedItem_)
        MVRaiseParameterAssertion(
            "item == selectedItem", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Can not toggle deselected item %s", item ? item->keyPath().c_str() : "(null)"));
    beginItemTransaction(std::nullopt);
    itemToggled(item);
    endItemTransaction(playbackDescriptionForToggleOfItem(item));
}

namespace {
// Calls the handler named after the item: the container's key with the subitem suffix and the
// item as argument for a subitem, the item's own key with the plain suffix otherwise.
void performFeatureItemNamedHandler(pf::Object& screen, const QVFeatureItemPtr& item, std::string_view subitemSuffix,
                                    std::string_view itemSuffix) {
    // With a one-of-many container keyed frame, selecting a choice calls frameItemSelected: with
    // the choice as argument. An ordinary item keyed blur gets blurSelected and no argument. An
    // empty key skips the call, as the suffix alone names no handler.
    if (QVFeatureViewController::isSubitem(*item)) {
        const std::string key = item->visualContainerItem()->key();
        if (!key.empty()) qv_safePerformSelectorWithPrefix(screen, key, subitemSuffix, pf::Value(item));
    } else if (!item->key().empty()) {
        qv_safePerformSelectorWithPrefix(screen, item->key(), itemSuffix);
    }
}

// A missing and an empty key path both mean that the item is not bound to a value.
// resetValueForItem relies on this before it dereferences the optional.
bool featureItemHasValueKeyPath(const QVFeatureItem& item) {
    const auto& keyPath = item.targetObjectValueKeyPath();
    return keyPath && !keyPath->empty();
}
}  // namespace

void QVFeatureViewController::itemSelected(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(*this, item, "ItemSelected:", "Selected");
    reactOnSelectionOfItem(item);
}

void QVFeatureViewController::itemDeselected(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(*this, item, "ItemDeselected:", "Deselected");
    reactOnDeselectionOfItem(item);
}

void QVFeatureViewController::itemToggled(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(*this, item, "ItemToggled:", "Toggled");
}

// A handler named after the key replaces the default reset, and resetValueForItem is the fallback.
// With neither a handler nor a value key path nothing happens.
void QVFeatureViewController::itemReset(const QVFeatureItemPtr& item) {
    if (isSubitem(*item)) {
        auto container = item->visualContainerItem();
        if (!container->key().empty()) {
            const std::string name = qv_selectorNameWithPrefix(container->key(), "ItemReset:");
            if (respondsTo(name)) {
                qv_safePerformSelector(*this, name, pf::Value(item));
                return;
            }
        }
        // A one-of-many choice resets as its collection's value.
        if (featureItemHasValueKeyPath(*container)) resetValueForItem(container);
        // A choice ends here even if its container could not be reset; its own key and value are
        // not tried.
        return;
    }
    if (!item->key().empty()) {
        const std::string name = qv_selectorNameWithPrefix(item->key(), "Reset");
        if (respondsTo(name)) {
            qv_safePerformSelector(*this, name);
            return;
        }
    }
    if (featureItemHasValueKeyPath(*item)) resetValueForItem(item);
}

void QVFeatureViewController::reactOnSelectionOfItem(const QVFeatureItemPtr& item) {
    if (std::dynamic_pointer_cast<QVFeatureBrushControlItemCollection>(item)) brushControlItemCollectionSelected();
}

void QVFeatureViewController::reactOnDeselectionOfItem(const QVFeatureItemPtr& item) {
    if (std::dynamic_pointer_cast<QVFeatureBrushControlItemCollection>(item)) brushControlItemCollectionDeselected();
}

void QVFeatureViewController::selectItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(item);
    if (!toolbarsViewController()) return;
    const auto container = item->visualContainerItem();
    // The delegate call is left out if the item is already selected, is itself the selected
    // category, or lies in a collection other than the visible one. An item without a container
    // passes the last test.
    const bool callDelegate =
        item != selectedItem_ &&
        static_cast<const void*>(item.get()) != static_cast<const void*>(selectedCategory_.get()) &&
        (!container || container == visibleCollection());
    toolbarsViewController()->selectItem(item, true, callDelegate);
}

void QVFeatureViewController::deselectSelectedItem() {
    if (!selectedItem_) return;
    const auto visible = visibleCollection();
    // The toolbars are given the collection to clear, not the item, so a selected item outside the
    // visible collection would stay selected.
    if (selectedItem_->visualContainerItem() != visible)
        MVRaiseAssertion(
            "selectedItem.visualContainerItem == visibleCollection", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat(
                "Currently selected item (%s) is expected to be contained in the currently visible collection (%s)",
                selectedItem_->keyPath().c_str(), visible ? visible->keyPath().c_str() : "(null)"));
    toolbarsViewController()->deselectSelectedSubitemInItemCollection(visible, true);
}

void QVFeatureViewController::deselectItemInItemCollection(const QVFeatureItemCollectionPtr& collection) {
    if (!toolbarsViewController()) return;
    toolbarsViewController()->deselectSelectedSubitemInItemCollection(collection, collection == visibleCollection());
}

void QVFeatureViewController::listenForVisibleCollectionChanges() {
    // The screen's visible collection is the toolbars'; their key is the one observed.
    if (!toolbarsViewController()) return;
    // The screen stores the observation, so the block holds it weakly and does nothing once the
    // screen is gone.
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    visibleCollectionObservation_ = qv_observe(
        *toolbarsViewController(), "visibleCollection", [weakSelf](const pf::Value&, const pf::Value& newValue) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            screen->visibleCollectionChangedTo(newValue.isNull() ? nullptr
                                                                 : newValue.objectAs<QVFeatureItemCollection>());
        });
}

void QVFeatureViewController::resetValueForItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(item);
    if (!featureItemHasValueKeyPath(*item))
        MVRaiseParameterAssertion(
            "item.targetObjectValueKeyPath", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Can not reset value for item: %s, no target object value attached to this item.",
                               item->keyPath().c_str()));
    const std::string keyPath = *item->targetObjectValueKeyPath();
    auto target = targetObjectForFeatureItem(*item);
    // An item without a target leaves before itemAdjustBegan, so no transaction is left open.
    if (!target) return;
    // The order matters: the undo step opens with the old value and closes with the new one. For
    // an adjustable item reset from 0.8 to a default of 0.5, the beginning is described with 0.8
    // and the end with 0.5.
    preValueResetForItem(item);
    resetValueAtKeyPath(keyPath, *target);
    postValueResetForItem(item, keyPath, *target);
}

// An adjustable item's reset starts as a drag does, ValueChangeBegan handler included.
// postValueResetForItem finishes it, so both must test nonAdjustable alike.
void QVFeatureViewController::preValueResetForItem(const QVFeatureItemPtr& item) {
    if (!item->nonAdjustable()) itemAdjustBegan(item);
}

void QVFeatureViewController::resetValueAtKeyPath(const std::string& keyPath, pf::Object& target) {
    if (auto* processor = dynamic_cast<MVImageProcessor*>(&target)) {
        processor->resetValueForKey(keyPath);
        return;
    }
    // A failed write is logged and not passed on, so postValueResetForItem still runs and closes
    // the transaction.
    if (auto status = target.setValueForKeyPath(qv_defaultValueForKeyPath(target, keyPath), keyPath); !status.ok())
        MVLogError("Resetting %s failed: %s", keyPath.c_str(), qv_errorCauseDescription(status.error()).c_str());
}

void QVFeatureViewController::postValueResetForItem(const QVFeatureItemPtr& item, const std::string& keyPath,
                                                    pf::Object& target) {
    // No drag was begun for such an item, so one content redraw is enough and itemAdjustEnded must
    // not be called.
    if (item->nonAdjustable()) {
        if (mvView()) mvView()->setNeedsDisplayContent();
    } else {
        // Read back from the target, as the reset returns no value. A failed read reports 0.0,
        // which reaches just a ValueChanged: handler, since the default path only redraws.
        auto value = target.valueForKeyPath(keyPath);
        itemAdjustedToValue(item, value.ok() ? value->doubleValue() : 0.0);
        itemAdjustEnded(item);
    }
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) updateColorPickerWithItem(item);
}
