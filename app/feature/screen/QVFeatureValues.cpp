/*
 * Builds the behaviours that carry values between toolbar items, canvas and processor, and answers
 * the calls they make through the screen. A selection sets the active behaviour, whose observer
 * attaches or detaches the slider indicator; a drag then runs through itemAdjustBegan,
 * itemAdjustedToValue and itemAdjustEnded inside one undo transaction. The parts are created one
 * by one while the screen is built, so most methods accept that a behaviour does not exist yet.
 * Observers hold the screen weakly and reach this object through it.
 */
#include "app/feature/screen/QVFeatureValues.h"

#include <set>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/behaviors/QVAvailabilitySyncBehavior.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVPresetBehavior.h"
#include "app/feature/behaviors/QVSliderIndicatorBehavior.h"
#include "app/feature/behaviors/QVSyncBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVSliderAttachedEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"

namespace {
bool featureValuesItemHasValueKeyPath(const QVFeatureItem& item) {
    // An empty key path counts the same as none, so such an item has no value of its own to
    // adjust.
    const auto& keyPath = item.targetObjectValueKeyPath();
    return keyPath && !keyPath->empty();
}

std::string featureValuesPresentableValue(const QVFeatureItem& item) {
    return item.presentableValue().value_or("");
}

// The key-named handler of a value change: "<key>ValueChangeBegan" and so on, as for item events.
bool performFeatureValueHandler(pf::Object& screen, const QVFeatureItem& item, std::string_view suffix,
                                const std::optional<pf::Value>& argument = std::nullopt) {
    // The result tells whether the screen had a handler, which itemAdjustedToValue uses to decide
    // if it still has to redraw. An item with the key "tint" and the suffix "ValueChanged:" looks
    // for "tintValueChanged:"; without a key there is no name to look for.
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

// --- Building.

void QVFeatureValues::createInteractionBehavior() {
    interactionBehavior_ = QVInteractionBehavior::make(screen_.mvView(), screen_.self<QVFeatureInteractionProvider>());
}

void QVFeatureValues::createAdjustBehavior() {
    adjustBehavior_ = QVValueAdjustBehavior::make(screen_.mvView());
    adjustBehavior_->setDelegate(screen_.self<QVValueAdjustBehaviorDelegate>());
}

void QVFeatureValues::createSliderIndicatorBehavior() {
    sliderIndicatorBehavior_ = QVSliderIndicatorBehavior::make(screen_.sliderIndicatorView());
    sliderIndicatorBehavior_->setDelegate(std::static_pointer_cast<QVValueAdjustBehaviorDelegate>(screen_.self()));
    // Comes last because the observer fires at once with the current active behaviour, and
    // updateSliderIndicatorBehaviorForBehavior does nothing until sliderIndicatorBehavior_ is set.
    listenForSliderEvents();
}

void QVFeatureValues::createPresetBehavior() {
    presetBehavior_ = std::make_shared<QVPresetBehavior>(screen_.model(), screen_.imageProcessor());
    presetBehavior_->setDelegate(screen_.self<QVPresetBehaviorDelegate>());
    updateThumbnailRenderingParameters();
}

void QVFeatureValues::createSyncBehavior() {
    syncBehavior_ = QVSyncBehavior::make(screen_.model());
    syncBehavior_->setDelegate(screen_.self<QVSyncBehaviorDelegate>());
}

void QVFeatureValues::createAvailabilityBehavior() {
    availabilityBehavior_ = QVAvailabilitySyncBehavior::make(screen_.shared_from_this(), screen_.model());
    availabilityBehavior_->setDelegate(screen_.self<QVAvailabilitySyncBehaviorDelegate>());
}

void QVFeatureValues::createTargetObjectsObservations() {
    // A set, because several items may name the same target object: three items over two key paths
    // need two observations, and a change then reattaches once instead of once per item.
    std::set<std::string> keyPaths;
    screen_.model()->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
        if (const auto& keyPath = item->targetObjectKeyPath(); keyPath && !keyPath->empty()) keyPaths.insert(*keyPath);
    });
    targetObjectsObservations_.clear();
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    for (const std::string& keyPath : keyPaths)
        targetObjectsObservations_.push_back(
            qv_observe(screen_, keyPath, [weakScreen](const pf::Value&, const pf::Value&) {
                auto screen = weakScreen.lock();
                if (!screen) return;
                // Reached through the locked screen and not through a captured this, since this
                // object lives no longer than the screen that owns it.
                QVFeatureValues& values = *screen->values_;
                if (values.syncBehavior_) values.syncBehavior_->reattachToModel();
                if (values.interactionBehavior_)
                    values.updateSliderIndicatorBehaviorForBehavior(values.interactionBehavior_->activeBehavior());
            }));
}

std::shared_ptr<QVFeatureInteraction> QVFeatureValues::defaultInteraction() const {
    // Made on the first request and kept, so each later caller gets the same object. The member is
    // mutable to allow this from a const method.
    if (!defaultInteraction_) defaultInteraction_ = QVFeatureInteraction::make(0);
    return defaultInteraction_;
}

void QVFeatureValues::processorChanged() {
    // The screen sets its first processor before these behaviours exist, so the first call finds
    // neither and does nothing. Later calls, as after a flatten, move both over to the
    // replacement.
    if (presetBehavior_) presetBehavior_->setImageProcessor(screen_.imageProcessor());
    if (syncBehavior_) syncBehavior_->reattachToModel();
}

void QVFeatureValues::updateThumbnailRenderingParameters() {
    if (presetBehavior_)
        presetBehavior_->setThumbnailRenderingInputTexture(screen_.imageProcessorInputTexture(),
                                                           screen_.sizeForPresetThumbnails());
}

// --- Which object and which item.

bool QVFeatureValues::isProcessorTargetObjectForFeatureItem(const QVFeatureItem& item) const {
    auto target = screen_.targetObjectForFeatureItem(item);
    const auto& processor = screen_.imageProcessor();
    // The two pointers have different static types, so plain addresses are compared. A missing
    // target or a missing processor gives false, and two nulls do not count as a match.
    return target && processor && static_cast<const void*>(target.get()) == static_cast<const void*>(processor.get());
}

bool QVFeatureValues::isItemAdjustable(const QVFeatureItemPtr& item) {
    if (!item || item->nonAdjustable()) return false;
    // A choice inside a one-of-many collection has its value on the container, so the container's
    // key path and flag decide. The item's own nonAdjustable flag was tested above and rules it
    // out either way. The container is not null here, as isSubitem has checked it.
    if (QVFeatureViewController::isSubitem(*item)) {
        const auto container = item->visualContainerItem();
        return featureValuesItemHasValueKeyPath(*container) && !container->nonAdjustable();
    }
    return featureValuesItemHasValueKeyPath(*item);
}

QVFeatureItemPtr QVFeatureValues::itemAffectedByAdjustableItem(const QVFeatureItemPtr& item) {
    // The counterpart of isItemAdjustable: the drag changes the container of a subitem and
    // otherwise the item itself. A null item comes back as null.
    if (item && QVFeatureViewController::isSubitem(*item)) return item->visualContainerItem();
    return item;
}

void QVFeatureValues::updateFeatureInteractionForSelectedItem() {
    if (!interactionBehavior_) return;
    const auto& selected = screen_.selectedItem();
    if (isItemAdjustable(selected)) {
        // The drag stays active from one adjustable item to the next; the slider moves over.
        const bool wasActive = interactionBehavior_->activeBehavior() == adjustBehavior_;
        interactionBehavior_->setActiveBehavior(adjustBehavior_);
        // Setting the behaviour that is already active changes no value, so the observer from
        // listenForSliderEvents cannot be counted on to move the indicator. When the drag was
        // inactive, the change itself is what the observer reacts to.
        if (wasActive) updateSliderIndicatorBehaviorForBehavior(adjustBehavior_);
        // Posted for every adjustable selection, also when the drag was already active.
        QVEventBus::post(QVSliderAttachedEvent::attachedToItem(selected->keyPath()));
    } else {
        interactionBehavior_->setActiveBehavior(nullptr);
    }
}

void QVFeatureValues::listenForSliderEvents() {
    // The old observation goes first, so a repeated call leaves one listener, and a call without
    // an interaction behaviour leaves none.
    sliderObservation_.remove();
    if (!interactionBehavior_) return;
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    sliderObservation_ = qv_observeWithInitial(
        *interactionBehavior_, "activeBehavior", [weakScreen](const pf::Value&, const pf::Value&) {
            auto screen = weakScreen.lock();
            if (!screen) return;
            QVFeatureValues& values = *screen->values_;
            if (!values.interactionBehavior_) return;
            values.updateSliderIndicatorBehaviorForBehavior(values.interactionBehavior_->activeBehavior());
        });
}

void QVFeatureValues::updateSliderIndicatorBehaviorForBehavior(
    const std::shared_ptr<QVFeatureInteractionProvider>& behavior) {
    if (!sliderIndicatorBehavior_) return;
    // The cast gives null both for a behaviour of another kind and for no behaviour, so either one
    // detaches the indicator.
    if (dynamic_cast<QVValueAdjustBehavior*>(behavior.get()))
        sliderIndicatorBehavior_->attachToItem(screen_.itemAffectedByValueAdjust());
    else
        sliderIndicatorBehavior_->detach();
}

pf::Value QVFeatureValues::defaultValueForKeyPath(const std::string& keyPath) const {
    const auto& processor = screen_.imageProcessor();
    if (!processor) return pf::Value::null();
    // Only the first dot splits the path. For "tint.color.alpha" the processor is asked for the
    // default of "tint", and that object for "color.alpha". A path without a dot goes to the
    // processor whole.
    const auto dot = keyPath.find('.');
    pf::Value result;
    if (dot == std::string::npos) {
        result = processor->defaultValueForKey(keyPath);
    } else if (auto object = processor->defaultValueForKey(keyPath.substr(0, dot)).objectAs<pf::Object>()) {
        auto value = object->valueForKeyPath(keyPath.substr(dot + 1));
        if (value.ok()) result = *value;
    }
    // A missing default, a default that is no object and a failed nested lookup all leave the
    // result nil. Turning it into the null value gives callers one form to compare with.
    return result.isNil() ? pf::Value::null() : result;
}

// --- Value drags.

// A drag is one undo step, opened with the value it starts from and closed with the value it ends at.
void QVFeatureValues::itemAdjustBegan(const QVFeatureItemPtr& item) {
    // The transaction opens before the handler runs, so what the handler changes belongs to the
    // same undo step, and the description still carries the starting value.
    screen_.beginItemTransaction(
        screen_.playbackDescriptionForAdjustmentOfItem(item, featureValuesPresentableValue(*item)));
    performFeatureValueHandler(screen_, *item, "ValueChangeBegan");
    screen_.setProcessToScreen(true);
}

void QVFeatureValues::itemAdjustedToValue(const QVFeatureItemPtr& item, double value) {
    // A handler for this item takes over the whole reaction, redraw included. Without one, only
    // items whose value lives on the processor redraw here.
    if (performFeatureValueHandler(screen_, *item, "ValueChanged:", pf::Value(value))) return;
    if (!isProcessorTargetObjectForFeatureItem(*item)) return;
    // With screen processing each step only redraws: the processor draws the visible rectangle
    // straight to the screen. Otherwise the output texture is stale.
    if (screen_.supportsScreenProcessing())
        screen_.mvView()->setNeedsDisplay();
    else
        screen_.mvView()->setNeedsDisplayContent();
}

void QVFeatureValues::itemAdjustEnded(const QVFeatureItemPtr& item) {
    // One full-resolution render brings the output texture up to what the screen showed.
    if (screen_.supportsScreenProcessing() && isProcessorTargetObjectForFeatureItem(*item))
        screen_.mvView()->setNeedsDisplayContent();
    // The handler runs before the transaction closes, so its last changes stay within the undo
    // step. The description is built afterwards and reads the value the drag ended on.
    performFeatureValueHandler(screen_, *item, "ValueChangeEnded");
    screen_.setProcessToScreen(false);
    screen_.endItemTransaction(
        screen_.playbackDescriptionForAdjustmentOfItem(item, featureValuesPresentableValue(*item)));
}

void QVFeatureValues::activePresetChanged(const QVFeaturePresetItemPtr& from, const QVFeaturePresetItemPtr& to) {
    // The old preset is unset before the new one is set, so the hooks of two presets do not
    // overlap. Either side may be null, when no preset was active before or none is active now.
    if (from) screen_.presetUnset(from);
    if (to) screen_.presetSet(to);
    const auto& mvView = screen_.mvView();
    if (!mvView) return;
    // A drag that leaves the preset draws to the screen; its end renders the content once.
    if (screen_.processToScreen() && screen_.supportsScreenProcessing())
        mvView->setNeedsDisplay();
    else
        mvView->setNeedsDisplayContent();
}

// --- Synchronisation and availability.

void QVFeatureValues::processorValueChanged(const std::string& keyPath, const pf::Value& oldValue,
                                            const pf::Value& newValue) {
    // The first report carries the value the processor started with, which is no change.
    const auto& processor = screen_.imageProcessor();
    if (oldValue.isNil() || !processor) return;
    // This can only clear the flag. A value that returns to its default does not set it again,
    // since other values may still differ; resetImageProcessor on the screen compares the whole
    // input model for that.
    if (defaultValueForKeyPath(keyPath) != newValue) screen_.setImageProcessorAtDefaultState(false);
    // A value set by hand leaves the preset; a preset writing its own values does not.
    if (presetBehavior_ && presetBehavior_->activePresetItem() && !qv_presetIsBeingModified(*processor))
        presetBehavior_->setActivePresetItem(nullptr);
}

void QVFeatureValues::availabilityChanged(const QVFeatureItemPtr& item, bool available) {
    item->setIsDisabled(!available);
    // The item is marked disabled before the selection is touched, so whatever the deselection
    // sets off already sees it as unavailable.
    if (!available) deselectSelectedItemUponUnavailabilityOfItem(item);
}

void QVFeatureValues::deselectSelectedItemUponUnavailabilityOfItem(const QVFeatureItemPtr& item) {
    // The walk climbs from the selected item through its superitems, so a collection that becomes
    // unavailable also clears a selection deep inside it. If item is not on that chain the
    // selection stays. The walk ends at the first match because the selection it started from is
    // then gone.
    for (QVFeatureItemPtr walk = screen_.selectedItem(); walk; walk = walk->superitem()) {
        if (static_cast<const void*>(walk.get()) != static_cast<const void*>(item.get())) continue;
        screen_.deselectSelectedItem();
        return;
    }
}
