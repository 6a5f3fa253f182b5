/*
 * Carries a selection from a tap or a program call through to the delegate, the event bus and the
 * pane. A tap goes through the should-select rules, a will-select step that stores the bar's
 * present item as the previous one, and a did-select step that compares the two and starts what a
 * collection or an action item sets off. Two maps, looked up by the bar's key, hold each bar's
 * previous item and the key path of its current one. A flag turns taps away while the pane slides
 * down. Selection by program calls the will and did steps itself, around the bar's own selection
 * call.
 */
#include "app/toolbars/controller/QVToolbarsViewController.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/feature/items/QVFeatureActionItem.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/items/QVFeatureToggleItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/toolbars/selector/QVFeatureItemDataSource.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"
#include "platform/foundation/DispatchQueue.h"

// The toolbars' selection: each bar's selection memory, the category bar and the pane, the rules
// a tap follows, what a completed selection sets off, content changes and selection by program.

// MARK: Selection memory

QVFeatureItemPtr QVToolbarsViewController::previouslySelectedItemInBar(const QVSelectorView& bar) const {
    // A bar without a key reads the same as one with nothing remembered; the setters, by contrast,
    // assert that the key exists.
    auto key = keyForBar(bar);
    if (!key) return nullptr;
    auto found = previouslySelectedItems_.find(*key);
    return found == previouslySelectedItems_.end() ? nullptr : found->second;
}

void QVToolbarsViewController::setPreviouslySelectedItem(const QVFeatureItemPtr& item, const QVSelectorView& bar) {
    auto key = keyForBar(bar);
    MVAssert(key.has_value(), "Could not retreive the key associated with the specifed bar %s",
             bar.description().c_str());
    // Null erases the entry instead of storing a null item, so a missing entry is the one sign
    // that nothing is remembered.
    if (item)
        previouslySelectedItems_[*key] = item;
    else
        previouslySelectedItems_.erase(*key);
}

std::optional<std::string> QVToolbarsViewController::currentlySelectedItemForBar(const QVSelectorView& bar) const {
    auto key = keyForBar(bar);
    if (!key) return std::nullopt;
    auto found = currentlySelectedItems_.find(*key);
    if (found == currentlySelectedItems_.end()) return std::nullopt;
    return found->second;
}

void QVToolbarsViewController::setCurrentlySelectedItem(const QVFeatureItemPtr& item, const QVSelectorView& bar) {
    auto key = keyForBar(bar);
    MVAssert(key.has_value(), "Could not retreive the key associated with the specifed bar %s",
             bar.description().c_str());
    // The key path is kept rather than the item, so the selection can be looked up in the feature
    // again after the bar's content has changed.
    if (item)
        currentlySelectedItems_[*key] = item->keyPath();
    else
        currentlySelectedItems_.erase(*key);
}

// MARK: Category bar and pane

void QVToolbarsViewController::categoryBarViewWillDeselectCategory(QVCategoryBarView&,
                                                                   const QVFeatureItemCollectionPtr& category) {
    // Up at once; when it was down, the pane's state report restores the category's bar first.
    paneView_->slideUpAnimated(false);
    // The delegate hears of the item before it hears of its category. The item is only reported
    // here, not deselected in the bar, so reselectSelectedItemInBar can find it when the category
    // comes back.
    if (auto bar = visibleBar()) {
        if (bar->isInEditMode())
            bar->leaveEditMode();
        else
            notifyDelegateOnDeselectionOfItem(qv_selectedItem(*bar));
    }
    if (auto d = delegate()) d->toolbarViewControllerWillDeselectCategory(*this, category);
}

void QVToolbarsViewController::categoryBarViewDidSelectCategory(QVCategoryBarView&,
                                                                const QVFeatureItemCollectionPtr& category) {
    // Reselection is switched off in this call and done last instead, so that the delegate learns
    // of the category before it learns of the selected item inside it.
    activateBarAssociatedWithCollection(category, false);
    if (auto d = delegate()) d->toolbarViewControllerDidSelectCategory(*this, category);
    if (auto bar = barForKey(category->keyPath())) reselectSelectedItemInBar(*bar, true, false);
}

void QVToolbarsViewController::categoryBarViewDidSelectSelectedCategory(QVCategoryBarView&,
                                                                        const QVFeatureItemCollectionPtr&) {
    // A tap on the category that is already selected leads back from an open collection: the pane
    // slides up and its state report restores the category's bar. With the pane already up,
    // nothing happens.
    paneView_->slideUpAnimated(true);
}

void QVToolbarsViewController::activateBarAssociatedWithCollection(const QVFeatureItemCollectionPtr& collection,
                                                                   bool reselectSelectedItem) {
    auto bar = barForKey(collection->keyPath());
    if (!bar) return;
    // A collection with a superitem is shown in the pane's top view, a top-level category in the
    // bottom view. The bar of the other view is passed as null.
    if (collection->superitem()) {
        qv_hideAllSubviewsExcept(*paneView_->topView(), *bar);
        setVisibleBars(bar, nullptr);
    } else {
        qv_hideAllSubviewsExcept(*paneView_->bottomView(), *bar);
        setVisibleBars(nullptr, bar);
    }
    // Forgets the item remembered from an earlier showing. The bar's own selection and its entry
    // in currentlySelectedItems_ stay, and the reselection below relies on the former.
    setPreviouslySelectedItem(nullptr, *bar);
    if (reselectSelectedItem && !collection->isDisabled()) reselectSelectedItemInBar(*bar, true, false);
}

void QVToolbarsViewController::paneViewTopViewStateChanged(QVPaneView& pane) {
    // The pane reports its new state before a slide by program is laid out, and at the release of
    // a drag, so the bottom bar is already in place while the top view moves away.
    if (pane.topViewState() != QVPaneViewTopViewState::QVPaneViewTopViewStateUp) return;
    // This has to come before the activation below, which passes null for the top bar. The reports
    // thus run from the inside out: the subitem first, then the collection that held it.
    if (visibleTopBar_) notifyDelegateOnDeselectionOfItem(qv_selectedItem(*visibleTopBar_));
    if (const auto& category = categoryBar_->selectedCategory()) activateBarAssociatedWithCollection(category, false);
    deselectSelectedCollectionInBottomBar();
}

// Clears the collection whose bar the top view was showing. Left selected, it could not be opened
// by another tap, since shouldAllowSelectionOfItem refuses a selected item that is not a toggle.
void QVToolbarsViewController::deselectSelectedCollectionInBottomBar() {
    auto bottomBar = selectedCategoryBar();
    if (!bottomBar) return;
    const QVFeatureItemPtr selected = qv_selectedItem(*bottomBar);
    MVAssert(!selected || dynamic_cast<const QVFeatureItemCollection*>(selected.get()),
             "Item which displays subitems must be an QVFeatureItemCollection");
    notifyDelegateOnDeselectionOfItem(selected);
    bottomBar->deselectItemAtIndexPath(qv_selectedItemIndexPath(*bottomBar), true);
}

// MARK: Tap rules

bool QVToolbarsViewController::shouldAllowSelectionOfItem(const QVFeatureItem& item, const QVSelectorView& bar) const {
    if (collectionTransitionAnimationInProgress_ || item.isDisabled()) return false;
    // A selected item may be selected again only when it is a toggle;
    // selectorViewDidSelectItemAtIndexPath then treats the repeat as a toggling.
    if (qv_isItemSelected(bar, &item)) return dynamic_cast<const QVFeatureToggleItem*>(&item) != nullptr;
    return true;
}

// The tapped item decides only whether the tap counts at all; whether the selection may go depends
// on the bar's collection and on the item selected in it.
bool QVToolbarsViewController::shouldDeselectSelectedItemInBar(const QVSelectorView& bar,
                                                               const QVFeatureItem& tapped) const {
    if (collectionTransitionAnimationInProgress_ || tapped.isDisabled()) return false;
    if (!canDeselectItemInCollection(collectionForBar(bar).get())) return false;
    return canDeselectItem(qv_selectedItem(bar).get());
}

bool QVToolbarsViewController::canDeselectItemInCollection(const QVFeatureItemCollection* collection) const {
    // A one-of-many collection must keep a selection, so a tap may replace its item but not clear
    // it. A bar without a collection has no such limit.
    return !(collection && collection->isOneOfManyCollection());
}

bool QVToolbarsViewController::canDeselectItem(const QVFeatureItem* item) const {
    if (!item || item->isDisabled()) return false;
    auto* selectable = dynamic_cast<const QVFeatureSelectableItem*>(item);
    // Items that are not QVFeatureSelectableItem have no say in the matter and can be deselected.
    return !selectable || selectable->allowsDeselection();
}

// Answers the bar and also carries out the deselections the tap implies. A tap on a selected plain
// item, for example, gives allowed false and isSelected true: if the rules let it go, the item is
// deselected here and the answer is still false, so no selection follows.
std::optional<bool> QVToolbarsViewController::selectorViewShouldSelectItemAtIndexPath(QVSelectorView& bar,
                                                                                      pf::IndexPath path) {
    const QVFeatureItemPtr item = qv_itemAtIndexPath(bar, path);
    if (!item) return false;
    const bool allowed = shouldAllowSelectionOfItem(*item, bar);
    const bool isSelected = qv_isItemSelected(bar, item.get());
    // In this mode the controller keeps the bar to one item, so the old one is reported and
    // removed before the new one is accepted.
    if (allowed && !isSelected && bar.isInManualSingleSelectionMode()) deselectSelectedItemInBar(bar, true);
    if (!allowed && isSelected && shouldDeselectSelectedItemInBar(bar, *item)) {
        QVEventBus::post(QVButtonPressedEvent::button(item->keyPath(), QVButtonPressedEvent::Deselected));
        deselectSelectedItemInBar(bar, true);
    }
    return allowed;
}

void QVToolbarsViewController::notifyDelegateOnDeselectionOfItem(const QVFeatureItemPtr& item) {
    if (!item) return;
    if (auto d = delegate()) d->toolbarViewControllerWillDeselectItem(*this, item);
}

void QVToolbarsViewController::deselectSelectedItemInBar(QVSelectorView& bar, bool callDelegate) {
    // The delegate is told first, while the bar still has the item; after the next line
    // qv_selectedItem could no longer supply it.
    if (callDelegate) notifyDelegateOnDeselectionOfItem(qv_selectedItem(bar));
    bar.deselectItemAtIndexPath(qv_selectedItemIndexPath(bar), true);
    setPreviouslySelectedItem(nullptr, bar);
    // Without this, selectorViewContentDidChange would find the old key path and select the item
    // again at the next content change.
    setCurrentlySelectedItem(nullptr, bar);
}

std::optional<bool> QVToolbarsViewController::selectorViewShouldDeselectItemAtIndexPath(QVSelectorView& bar,
                                                                                        pf::IndexPath path) {
    const QVFeatureItemPtr item = qv_itemAtIndexPath(bar, path);
    if (collectionTransitionAnimationInProgress_ || !item || item->isDisabled()) return false;
    // In manual single-selection mode a tap on the selected item arrives as a request to deselect
    // it. It is sent through the selection rules instead, and the answer is false because those
    // steps have already done whatever the tap calls for.
    if (bar.isInManualSingleSelectionMode() && qv_isItemSelected(bar, item.get())) {
        mimicSingleSelectionInBar(bar, path);
        return false;
    }
    return true;
}

void QVToolbarsViewController::mimicSingleSelectionInBar(QVSelectorView& bar, pf::IndexPath path) {
    // The outer test repeats the asserted condition so that the collection is looked up only when
    // the message needs it.
    if (!bar.isInManualSingleSelectionMode()) {
        auto collection = collectionForBar(bar);
        MVAssert(bar.isInManualSingleSelectionMode(),
                 "Single selection imitation requested for bar %s which is not in manual single-selection mode",
                 collection ? collection->keyPath().c_str() : "(null)");
    }
    // For a selected toggle the rules answer true, the will step stores it as the previous item,
    // and the did step finds the same item and toggles it. For another selected item they answer
    // false, having deselected it where that is allowed.
    if (selectorViewShouldSelectItemAtIndexPath(bar, path).value_or(false)) {
        selectorViewWillSelectItemAtIndexPath(bar, path);
        selectorViewDidSelectItemAtIndexPath(bar, path);
    }
}

// MARK: Completed selections

void QVToolbarsViewController::selectorViewWillSelectItemAtIndexPath(QVSelectorView& bar, pf::IndexPath path) {
    // Must run before the bar changes its selection, since it reads the outgoing item from the
    // bar. Null is stored too, which clears an older memory.
    const QVFeatureItemPtr selected = qv_selectedItem(bar);
    setPreviouslySelectedItem(selected, bar);
    // A repeated tap on the same path is a toggling, not a change of item, so no deselection is
    // reported.
    if (selected && qv_selectedItemIndexPath(bar) != path) notifyDelegateOnDeselectionOfItem(selected);
}

void QVToolbarsViewController::selectorViewDidSelectItemAtIndexPath(QVSelectorView& bar, pf::IndexPath) {
    if (collectionTransitionAnimationInProgress_) return;
    // The item is read from the bar and not from the path, so the bar must have made its selection
    // before this is called. An empty bar clears the remembered current item and ends here.
    const QVFeatureItemPtr item = qv_selectedItem(bar);
    setCurrentlySelectedItem(item, bar);
    if (!item) return;
    const QVFeatureItemPtr previous = previouslySelectedItemInBar(bar);
    // The first tap on a toggle finds another previous item, or none, and counts as a selection;
    // the second finds the toggle itself and counts as a toggling, without any transition.
    if (item == previous && dynamic_cast<const QVFeatureToggleItem*>(item.get())) {
        handleItemToggling(item);
        return;
    }
    handleItemSelection(item);
    auto shared = std::static_pointer_cast<QVSelectorView>(bar.shared_from_this());
    handleItemTransition(item, *shared);
}

void QVToolbarsViewController::handleItemToggling(const QVFeatureItemPtr& item) {
    if (auto d = delegate()) d->toolbarViewControllerDidTapToggleItem(*this, item);
    QVEventBus::post(QVButtonPressedEvent::button(item->keyPath(), QVButtonPressedEvent::Toggled));
}

void QVToolbarsViewController::handleItemSelection(const QVFeatureItemPtr& item) {
    // Here the event goes out before the delegate is called; handleItemToggling does it the other
    // way round.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(item->keyPath()));
    if (auto d = delegate()) d->toolbarViewControllerDidSelectItem(*this, item);
}

void QVToolbarsViewController::handleItemTransition(const QVFeatureItemPtr& item, QVSelectorView& bar) {
    // Collections open a bar and action items pass the selection on. For other items the selection
    // itself is the end of it.
    if (auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(item)) {
        handleItemCollectionTransition(collection);
    } else if (dynamic_cast<const QVFeatureActionItem*>(item.get())) {
        handleActionItemTransition(item, std::static_pointer_cast<QVSelectorView>(bar.shared_from_this()));
    }
}

void QVToolbarsViewController::handleItemCollectionTransition(const QVFeatureItemCollectionPtr& collection) {
    // A collection nested in a top bar's collection has no bar to open.
    if (!barForKey(collection->keyPath())) return;
    // The bar is put into the top view before the slide starts, so the view comes down with its
    // content in place.
    activateBarAssociatedWithCollection(collection, true);
    slideDownTopViewWithAnimation(true);
}

void QVToolbarsViewController::slideDownTopViewWithAnimation(bool animated) {
    // A pane already down reports no completion, so the flag would never come down again.
    const bool moves = paneView_->topViewState() != QVPaneViewTopViewState::QVPaneViewTopViewStateDown;
    if (animated && moves) collectionTransitionAnimationInProgress_ = true;
    std::weak_ptr<QVToolbarsViewController> weak = self();
    // The flag is lowered whatever the finished value is, so a slide that was cut short does not
    // leave taps blocked. The weak pointer keeps a running slide from prolonging the controller's
    // life.
    paneView_->slideDownAnimated(animated, [weak](bool) {
        if (auto me = weak.lock()) me->collectionTransitionAnimationInProgress_ = false;
    });
}

void QVToolbarsViewController::handleActionItemTransition(const QVFeatureItemPtr& item,
                                                          const std::shared_ptr<QVSelectorView>& bar) {
    std::weak_ptr<QVToolbarsViewController> weakSelf = self();
    std::weak_ptr<QVSelectorView> weakBar = bar;
    // Waits for a later turn of the main queue, so that the selection callbacks now running return
    // before the bar's selection is changed again. The bar or the controller may be gone by then,
    // hence the weak pointers.
    pf::DispatchQueue::main()->async([weakSelf, weakBar, item] {
        auto me = weakSelf.lock();
        auto target = weakBar.lock();
        if (!me || !target) return;
        const auto path = me->indexPathOfTargetItemForActionItem(*item, *target);
        // An action item gives the selection away. If item A was selected before it and it names
        // no target, A's path comes back, the action item is reported as deselected and A is
        // selected again. With no target to be found, the action item is just deselected.
        if (path) {
            if (*path != qv_selectedItemIndexPath(*target)) me->selectItemWithIndexPath(path, *target, true);
        } else {
            me->deselectSelectedItemInBar(*target, true);
        }
    });
}

std::optional<pf::IndexPath> QVToolbarsViewController::indexPathOfTargetItemForActionItem(
    const QVFeatureItem& actionItem, QVSelectorView& bar) {
    // The item selected before the action item is the default target; a target named by the action
    // item itself replaces it.
    QVFeatureItemPtr target = previouslySelectedItemInBar(bar);
    auto* action = dynamic_cast<const QVFeatureActionItem*>(&actionItem);
    if (action && action->actionItem()) {
        auto superitem = actionItem.superitem();
        // The named target is looked up among the siblings, through the common superitem. An
        // action item without a superitem yields null and trips the assertion.
        target = superitem ? (*superitem)[*action->actionItem()] : nullptr;
        MVAssert(target, "Action item %s referenced a non-existing target item: %s", actionItem.key().c_str(),
                 action->actionItem()->c_str());
    }
    return target ? qv_indexPathForItem(bar, target) : std::nullopt;
}

// MARK: Content changes

std::optional<bool> QVToolbarsViewController::selectorViewShouldAnimateChangeOfKindToItemsAtIndexPaths(
    QVSelectorView& bar, QVSelectorViewChangeKind, const std::vector<pf::IndexPath>&) {
    return shouldAnimateChangesInBar(bar);
}

std::optional<bool> QVToolbarsViewController::selectorViewShouldAnimateChangeOfKindToSectionsAtIndexes(
    QVSelectorView& bar, QVSelectorViewChangeKind, const pf::IndexSet&) {
    return shouldAnimateChangesInBar(bar);
}

bool QVToolbarsViewController::shouldAnimateChangesInBar(const QVSelectorView& bar) const {
    auto root = viewIfLoaded();
    // Changes are animated only in a bar that is on screen: the pane is shown, the view is in a
    // window and the bar is the visible one. Asking viewIfLoaded avoids loading the view just to
    // answer.
    return !isPaneViewHidden_ && root && root->window() && visibleBar().get() == &bar;
}

void QVToolbarsViewController::selectorViewContentDidChange(QVSelectorView& bar) {
    auto key = keyForBar(bar);
    if (!key) return;
    if (auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(feature_->itemForKeyPath(*key)))
        if (auto d = delegate()) d->toolbarViewControllerDidChangeItemCollectionContent(*this, collection);
    // A bar that kept a selection through the change is left alone; the remembered key path serves
    // only when the selection was lost.
    if (qv_selectedItemIndexPath(bar)) return;
    auto remembered = currentlySelectedItems_.find(*key);
    if (remembered == currentlySelectedItems_.end()) return;
    // The selection is restored quietly, without the will and did steps, so the delegate hears of
    // no new selection. If the item is gone the entry stays, and a later change that brings the
    // item back can still restore it.
    if (auto path = qv_indexPathForItem(bar, feature_->itemForKeyPath(remembered->second)))
        bar.selectItemAtIndexPath(*path, false, QVSelectorViewScrollPositionNone);
}

// MARK: Selection by program

void QVToolbarsViewController::selectItemWithIndexPath(std::optional<pf::IndexPath> path, QVSelectorView& bar,
                                                       bool animated) {
    // A path that is already selected is ignored, so this route cannot toggle an item.
    if (!path || path == qv_selectedItemIndexPath(bar)) return;
    // The order matters: the will step reads the outgoing item from the bar, the did step reads
    // the incoming one.
    selectorViewWillSelectItemAtIndexPath(bar, *path);
    bar.selectItemAtIndexPath(*path, animated);
    selectorViewDidSelectItemAtIndexPath(bar, *path);
}

// Applies the bar's existing selection again and reports it to the delegate as a selection. The
// will and did steps are skipped, so the memories stay as they are and a selected collection does
// not open its bar.
void QVToolbarsViewController::reselectSelectedItemInBar(QVSelectorView& bar, bool scrollToItem, bool animated) {
    const auto path = qv_selectedItemIndexPath(bar);
    if (!path) return;
    selectItemAtIndexPath(*path, bar, scrollToItem, animated);
    if (auto d = delegate()) d->toolbarViewControllerDidSelectItem(*this, qv_selectedItem(bar));
}

void QVToolbarsViewController::selectItemAtIndexPath(pf::IndexPath path, QVSelectorView& bar, bool scrollToItem) {
    // A bar that is not the visible one is changed without animation.
    selectItemAtIndexPath(path, bar, scrollToItem, visibleBar().get() == &bar);
}

void QVToolbarsViewController::selectItemAtIndexPath(pf::IndexPath path, QVSelectorView& bar, bool scrollToItem,
                                                     bool animated) {
    bar.selectItemAtIndexPath(path, animated,
                              scrollToItem ? QVSelectorViewScrollPositionAuto : QVSelectorViewScrollPositionNone);
}

void QVToolbarsViewController::selectItem(const QVFeatureItemPtr& item, bool scrollToItem, bool callDelegate) {
    MVParameterAssert(item);
    // Items with a superitem live in a selector bar; an item without one is a category and goes to
    // the category bar.
    if (item->superitem()) {
        auto bar = barContainingItem(*item);
        MVAssert(bar, "Could not find the bar containing the given item: %s", item->description().c_str());
        const auto path = qv_indexPathForItem(*bar, item);
        // An item that the bar does not show, or that is already selected, ends the call without
        // any report.
        if (!path || qv_isItemSelected(*bar, item.get())) return;
        // A bar in this mode does not keep itself to one item, so the old selection is taken out
        // first.
        if (bar->isInManualSingleSelectionMode())
            if (auto selected = qv_selectedItemIndexPath(*bar)) bar->deselectItemAtIndexPath(*selected, false);
        if (callDelegate) selectorViewWillSelectItemAtIndexPath(*bar, *path);
        selectItemAtIndexPath(*path, *bar, scrollToItem);
        // Recorded here because the did step, which would otherwise do it, runs only when the
        // delegate is to be called.
        setCurrentlySelectedItem(item, *bar);
        if (callDelegate) selectorViewDidSelectItemAtIndexPath(*bar, *path);
        return;
    }
    auto category = std::dynamic_pointer_cast<QVFeatureItemCollection>(item);
    MVParameterAssert(category, "Top level item must be an QVFeatureItemCollection");
    categoryBar_->setSelectedCategory(category, callDelegate);
}

void QVToolbarsViewController::deselectSelectedSubitemInItemCollection(const QVFeatureItemCollectionPtr& collection,
                                                                       bool callDelegate) {
    if (!collection) return;
    auto bar = barForKey(collection->keyPath());
    MVAssert(bar, "Could not locate bar for item collection %s", collection->description().c_str());
    // callDelegate governs only the report to the delegate; both memories of the bar are cleared
    // either way.
    if (qv_selectedItemIndexPath(*bar)) deselectSelectedItemInBar(*bar, callDelegate);
}
