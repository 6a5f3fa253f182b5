// Which object holds an item's value, which item a drag on the canvas adjusts, and how the
// screen hears of processor values and item availability.

#include <set>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVSliderIndicatorBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVSliderAttachedEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"

// Identity decides here, not equality: both pointers are compared as plain addresses because their
// static types differ. A missing target or a missing processor gives false, so two nulls never
// count as a match.
bool QVFeatureViewController::isProcessorTargetObjectForFeatureItem(const QVFeatureItem& item) {
    auto target = targetObjectForFeatureItem(item);
    return target && imageProcessor_ &&
           static_cast<const void*>(target.get()) == static_cast<const void*>(imageProcessor_.get());
}

namespace {
// An absent key path and an empty one are treated alike: the item has no value of its own to
// adjust.
bool featureScreenItemHasValueKeyPath(const QVFeatureItem& item) {
    const auto& keyPath = item.targetObjectValueKeyPath();
    return keyPath && !keyPath->empty();
}
}  // namespace

// A subitem is judged through its container, which is where itemAffectedByAdjustableItem sends the
// adjustment. For example, a subitem without a key path is adjustable inside a container that has
// one, unless either of the two is marked nonAdjustable. The subitem's own key path plays no part.
bool QVFeatureViewController::isItemAdjustable(const QVFeatureItemPtr& item) const {
    if (!item || item->nonAdjustable()) return false;
    if (isSubitem(*item)) {
        const auto container = item->visualContainerItem();
        return featureScreenItemHasValueKeyPath(*container) && !container->nonAdjustable();
    }
    return featureScreenItemHasValueKeyPath(*item);
}

// Null comes back as null, and an item that is no subitem comes back as itself, so callers can
// pass the selection unchecked.
QVFeatureItemPtr QVFeatureViewController::itemAffectedByAdjustableItem(const QVFeatureItemPtr& item) {
    if (item && isSubitem(*item)) return item->visualContainerItem();
    return item;
}

std::shared_ptr<QVFeatureItem> QVFeatureViewController::itemAffectedByValueAdjust() {
    return itemAffectedByAdjustableItem(selectedItem_);
}

void QVFeatureViewController::updateFeatureInteractionForSelectedItem() {
    if (!interactionBehavior_) return;
    if (isItemAdjustable(selectedItem_)) {
        // The drag stays active from one adjustable item to the next; the slider moves over.
        const bool wasActive = interactionBehavior_->activeBehavior() == adjustBehavior_;
        interactionBehavior_->setActiveBehavior(adjustBehavior_);
        // wasActive has to be read before setActiveBehavior, as afterwards the comparison would no
        // longer tell the two cases apart. When the behaviour does change, the observation from
        // listenForSliderEvents attaches the slider; here it stays the same object and only the
        // item differs, so the slider is moved directly.
        if (wasActive) updateSliderIndicatorBehaviorForBehavior(adjustBehavior_);
        // Posted for every adjustable selection, also when the drag was already active.
        QVEventBus::post(QVSliderAttachedEvent::attachedToItem(selectedItem_->keyPath()));
    } else {
        // With no active behaviour, updateSliderIndicatorBehaviorForBehavior gets null and
        // detaches the slider.
        interactionBehavior_->setActiveBehavior(nullptr);
    }
}

void QVFeatureViewController::listenForSliderEvents() {
    // The old observation goes first, so a repeated call does not leave two, and a call without an
    // interaction behaviour leaves none.
    sliderObservation_.remove();
    if (!interactionBehavior_) return;
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    // The screen owns this observation, so the closure holds it weakly; a strong capture would
    // keep the screen alive through its own member.
    sliderObservation_ =
        qv_observeWithInitial(*interactionBehavior_, "activeBehavior", [weakSelf](const pf::Value&, const pf::Value&) {
            auto screen = weakSelf.lock();
            if (!screen || !screen->interactionBehavior_) return;
            screen->updateSliderIndicatorBehaviorForBehavior(screen->interactionBehavior_->activeBehavior());
        });
}

void QVFeatureViewController::updateSliderIndicatorBehaviorForBehavior(
    const std::shared_ptr<QVFeatureInteractionProvider>& behavior) {
    if (!sliderIndicatorBehavior_) return;
    // The cast of a null behaviour is null as well, so both no behaviour and one of another type
    // end in detach. The item attached is the container when a subitem is selected.
    if (dynamic_cast<QVValueAdjustBehavior*>(behavior.get()))
        sliderIndicatorBehavior_->attachToItem(itemAffectedByValueAdjust());
    else
        sliderIndicatorBehavior_->detach();
}

void QVFeatureViewController::createTargetObjectsObservations() {
    // A set keeps one entry per path: items with the paths "a", "a" and "b" lead to two
    // observations, so a change of "a" is handled once and not once per item.
    std::set<std::string> keyPaths;
    model_->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
        if (const auto& keyPath = item->targetObjectKeyPath(); keyPath && !keyPath->empty()) keyPaths.insert(*keyPath);
    });
    // Clearing before the loop lets this run again for the same model without doubling the
    // observations.
    targetObjectsObservations_.clear();
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    for (const std::string& keyPath : keyPaths)
        targetObjectsObservations_.push_back(qv_observe(*this, keyPath, [weakSelf](const pf::Value&, const pf::Value&) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            // The sync behaviour is reattached before the slider, so the slider is attached again
            // only after the items have been bound to the new target object.
            if (screen->syncBehavior_) screen->syncBehavior_->reattachToModel();
            if (screen->interactionBehavior_)
                screen->updateSliderIndicatorBehaviorForBehavior(screen->interactionBehavior_->activeBehavior());
        }));
}

// --- Synchronisation.

void QVFeatureViewController::syncBehaviorSubitemSelected(QVSyncBehavior&,
                                                          const std::shared_ptr<QVFeatureItem>& subitem) {
    selectItem(subitem);
}

void QVFeatureViewController::syncBehaviorSubitemDeselectedInCollection(
    QVSyncBehavior&, const std::shared_ptr<QVFeatureItemCollection>& collection) {
    deselectItemInItemCollection(collection);
}

// Splits at the first dot only: "a.b.c" asks the processor for the default of "a", then reads
// "b.c" on that object. A path without a dot is asked for directly.
pf::Value QVFeatureViewController::defaultValueForKeyPath(const std::string& keyPath) const {
    if (!imageProcessor_) return pf::Value::null();
    const auto dot = keyPath.find('.');
    pf::Value result;
    if (dot == std::string::npos) {
        result = imageProcessor_->defaultValueForKey(keyPath);
    } else if (auto object = imageProcessor_->defaultValueForKey(keyPath.substr(0, dot)).objectAs<pf::Object>()) {
        auto value = object->valueForKeyPath(keyPath.substr(dot + 1));
        if (value.ok()) result = *value;
    }
    // A result still nil, for instance after a failed read, is handed out as the explicit null
    // value, the same one given when there is no processor.
    return result.isNil() ? pf::Value::null() : result;
}

void QVFeatureViewController::syncBehaviorProcessorValueChanged(QVSyncBehavior&, const std::string& keyPath,
                                                                const pf::Value& oldValue, const pf::Value& newValue) {
    // The first report carries the value the processor started with, which is no change.
    if (oldValue.isNil() || !imageProcessor_) return;
    // The flag is only ever lowered here. With a default of 0, a change to 0.3 clears it, while a
    // change back to 0 leaves it as it was.
    if (defaultValueForKeyPath(keyPath) != newValue) setImageProcessorAtDefaultState(false);
    // A value set by hand leaves the preset; a preset writing its own values does not.
    if (presetBehavior_ && presetBehavior_->activePresetItem() && !qv_presetIsBeingModified(*imageProcessor_))
        presetBehavior_->setActivePresetItem(nullptr);
}

// --- Availability.

void QVFeatureViewController::availabilitySyncBehaviorAvailabilityForItemChangedTo(
    QVAvailabilitySyncBehavior&, const std::shared_ptr<QVFeatureItem>& item, bool available) {
    item->setIsDisabled(!available);
    if (!available) deselectSelectedItemUponUnavailabilityOfItem(item);
}

// Climbs from the selected item through its superitems, so an unavailable ancestor drops the
// selection too. With C selected inside B inside A, losing A or B deselects C; losing a sibling of
// C finds no match and changes nothing.
void QVFeatureViewController::deselectSelectedItemUponUnavailabilityOfItem(const QVFeatureItemPtr& item) {
    for (QVFeatureItemPtr walk = selectedItem_; walk; walk = walk->superitem()) {
        if (static_cast<const void*>(walk.get()) != static_cast<const void*>(item.get())) continue;
        deselectSelectedItem();
        return;
    }
}
