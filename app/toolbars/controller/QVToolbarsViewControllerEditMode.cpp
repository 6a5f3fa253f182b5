/*
 * Handles long presses, edit-mode taps and item deletion for the selector bars, whose callbacks
 * arrive with a bar and an index path that is resolved to an item first. A long press on an
 * editable item starts edit mode, and a further press or a tap off the editable items returns the
 * bar to selection mode. Deletion is first asked about, then carried out on the item's superitem,
 * and edit mode ends once nothing deletable remains. The bar itself holds the mode flag; the
 * controller's selection memory is updated alongside it.
 */
#include "app/toolbars/controller/QVToolbarsViewController.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/feature/collections/QVEditableFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/toolbars/selector/QVFeatureItemDataSource.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"

// The toolbars' edit mode: a long press that starts it, taps while it runs, and the deletion of
// items from collections that allow it.

// MARK: Long press, edit mode and deletion

void QVToolbarsViewController::selectorViewDidLongPressItemAtIndexPath(QVSelectorView& bar,
                                                                       std::optional<pf::IndexPath> path) {
    const QVFeatureItemPtr item = qv_itemAtIndexPath(bar, path);
    if (path && !item) {
        auto key = keyForBar(bar);
        MVAssert(!path || item, "Invalid index path (%s) provided for bar %s", path->description().c_str(),
                 key ? key->c_str() : "(null)");
    }
    // A disabled item swallows the press before either mode switch, so pressing one during edit
    // mode does not end that mode. A press without a path passes this check and can still end it.
    if (item && item->isDisabled()) return;
    if (item && shouldActivateEditModeInBar(bar, *item)) {
        activateEditModeInBar(bar);
    } else if (bar.isInEditMode()) {
        activateSelectionModeInBar(bar);
    } else if (item) {
        handleLongPressInBar(bar, item, *path);
    }
}

bool QVToolbarsViewController::shouldActivateEditModeInBar(const QVSelectorView& bar, const QVFeatureItem& item) const {
    auto collection = collectionForBar(bar);
    // Requiring that the bar is not yet in edit mode makes the long press a toggle: a second press
    // on the same editable item fails here and falls through to the branch that leaves the mode.
    // The superitem test keeps nested collections from reaching the assertion in
    // activateEditModeInBar.
    return !bar.isInEditMode() && item.isEditable() && collection && !collection->superitem();
}

void QVToolbarsViewController::activateEditModeInBar(QVSelectorView& bar) {
    auto collection = collectionForBar(bar);
    MVAssert(!collection || !collection->superitem(),
             "Edit mode is currently not supported for non-root feature items.");
    // The selection is read, remembered and reported as deselected before the bar switches mode.
    const QVFeatureItemPtr selected = qv_selectedItem(bar);
    setPreviouslySelectedItem(selected, bar);
    notifyDelegateOnDeselectionOfItem(selected);
    bar.enterEditMode();
}

void QVToolbarsViewController::activateSelectionModeInBar(QVSelectorView& bar) {
    bar.leaveEditMode();
    reselectSelectedItemInBar(bar, true, true);
}

void QVToolbarsViewController::handleLongPressInBar(QVSelectorView& bar, const QVFeatureItemPtr& item,
                                                    pf::IndexPath path) {
    // With item 2 selected in a manual single selection bar, a press on item 5 of the same section
    // deselects 2, selects 5, then reports the long press. A press on item 2 itself goes straight
    // to the report.
    if (qv_selectedItemIndexPath(bar) != path) {
        if (bar.isInManualSingleSelectionMode()) deselectSelectedItemInBar(bar, true);
        selectItemWithIndexPath(path, bar, false);
    }
    if (auto d = delegate()) d->toolbarViewControllerDidLongPressItem(*this, item);
}

void QVToolbarsViewController::selectorViewHandleEditTapOnItemAtIndexPath(QVSelectorView& bar,
                                                                          std::optional<pf::IndexPath> path) {
    const QVFeatureItemPtr item = qv_itemAtIndexPath(bar, path);
    // Tapping an editable item leaves edit mode running; a tap that hits no item ends it.
    if (!item || !item->isEditable()) activateSelectionModeInBar(bar);
}

bool QVToolbarsViewController::canDeleteItem(const QVFeatureItem& item) const {
    auto superitem = item.superitem();
    // Both sides must agree: the item and the collection holding it. An item without a superitem
    // cannot be deleted.
    return item.isDeletable() && superitem && superitem->supportsItemDeletion();
}

std::optional<bool> QVToolbarsViewController::selectorViewShouldDeleteItemAtIndexPath(QVSelectorView& bar,
                                                                                      pf::IndexPath path) {
    const QVFeatureItemPtr item = qv_itemAtIndexPath(bar, path);
    return item && canDeleteItem(*item);
}

void QVToolbarsViewController::selectorViewDeleteItemAtIndexPath(QVSelectorView& bar, pf::IndexPath path) {
    const QVFeatureItemPtr item = qv_itemAtIndexPath(bar, path);
    MVParameterAssert(item);
    auto key = keyForBar(bar);
    MVParameterAssert(item->isDeletable(), "Selector view %s tried to delete a non deletable item %s",
                      key ? key->c_str() : "(null)", item->key().c_str());
    auto superitem = item->superitem();
    MVParameterAssert(superitem && superitem->supportsItemDeletion(),
                      "Collection %s containing item %s does not support item deletion",
                      superitem ? superitem->keyPath().c_str() : "(null)", item->key().c_str());
    // Cleared before the removal, so the bar's memory does not keep pointing to an item its
    // collection has dropped.
    if (previouslySelectedItemInBar(bar) == item) setPreviouslySelectedItem(nullptr, bar);
    auto* editable = dynamic_cast<QVEditableFeatureItemCollection*>(superitem.get());
    editable->deleteItemAtIndex(static_cast<std::size_t>(path.item));
    // Checked after the removal: with two deletable items, the first deletion keeps edit mode, the
    // second ends it.
    if (!barContainsEditableItems(bar)) activateSelectionModeInBar(bar);
}

bool QVToolbarsViewController::barContainsEditableItems(const QVSelectorView& bar) const {
    auto dataSource = qv_featureItemDataSource(bar);
    if (!dataSource) return false;
    bool found = false;
    dataSource->enumerateItemsWithBlock([this, &found](pf::IndexPath, const QVFeatureItemPtr& item, bool& stop) {
        // One match settles the answer, so enumeration stops there. The test is deletability, not
        // isEditable.
        if (item && canDeleteItem(*item)) found = stop = true;
    });
    return found;
}

void QVToolbarsViewController::enterCollectionToEditMode(const QVFeatureItemCollectionPtr& collection) {
    if (!collection) return;
    if (auto bar = barForKey(collection->keyPath())) bar->enterEditMode();
}

void QVToolbarsViewController::leaveCollectionFromEditMode(const QVFeatureItemCollectionPtr& collection) {
    if (!collection) return;
    // Unlike activateSelectionModeInBar, this does not reselect the selected item. A collection
    // without a registered bar is ignored.
    if (auto bar = barForKey(collection->keyPath())) bar->leaveEditMode();
}
