#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Observation.h"

class QVAvailabilitySyncBehavior;
class QVFeatureInteraction;
class QVFeatureInteractionProvider;
class QVFeatureViewController;
class QVInteractionBehavior;
class QVPresetBehavior;
class QVSliderIndicatorBehavior;
class QVSyncBehavior;
class QVValueAdjustBehavior;

// The behaviours that move values between the toolbar items, the canvas and the processor: the
// canvas's interaction behaviour with the value drag of the selected adjustable item, the slider
// indicator that follows the drag, the presets, the synchronisation of item values with the
// processor's and of one-of-many selections with the processor's choice, the items' availability,
// and the observations that reattach them when a target object changes. Which object holds an
// item's value, and which item a drag adjusts, are answered here.
//
// The screen owns it and stays the delegate of each behaviour (it hands the calls on here); the
// subclass hooks a value change reaches (the key-named handlers, presetSet/presetUnset) are the
// screen's. Main thread only.
class QVFeatureValues {
public:
    explicit QVFeatureValues(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureValues(const QVFeatureValues&) = delete;
    QVFeatureValues& operator=(const QVFeatureValues&) = delete;

    void createInteractionBehavior();
    void createAdjustBehavior();
    // Over the screen's slider indicator view, which exists by then.
    void createSliderIndicatorBehavior();
    void createPresetBehavior();
    void createSyncBehavior();
    void createAvailabilityBehavior();
    void createTargetObjectsObservations();

    const std::shared_ptr<QVInteractionBehavior>& interactionBehavior() const { return interactionBehavior_; }
    const std::shared_ptr<QVValueAdjustBehavior>& adjustBehavior() const { return adjustBehavior_; }
    const std::shared_ptr<QVSliderIndicatorBehavior>& sliderIndicatorBehavior() const {
        return sliderIndicatorBehavior_;
    }
    const std::shared_ptr<QVPresetBehavior>& presetBehavior() const { return presetBehavior_; }
    const std::shared_ptr<QVSyncBehavior>& syncBehavior() const { return syncBehavior_; }
    const std::shared_ptr<QVAvailabilitySyncBehavior>& availabilityBehavior() const { return availabilityBehavior_; }
    // The canvas's interaction while no behaviour is active.
    std::shared_ptr<QVFeatureInteraction> defaultInteraction() const;

    // A new processor: the presets and the synchronisation follow it.
    void processorChanged();
    // The presets' thumbnails are made from the processor's input.
    void updateThumbnailRenderingParameters();

    bool isProcessorTargetObjectForFeatureItem(const QVFeatureItem& item) const;
    static bool isItemAdjustable(const QVFeatureItemPtr& item);
    static QVFeatureItemPtr itemAffectedByAdjustableItem(const QVFeatureItemPtr& item);
    // The value drag while the selected item is adjustable, else no active behaviour.
    void updateFeatureInteractionForSelectedItem();
    void listenForSliderEvents();
    void updateSliderIndicatorBehaviorForBehavior(const std::shared_ptr<QVFeatureInteractionProvider>& behavior);
    pf::Value defaultValueForKeyPath(const std::string& keyPath) const;

    // The value drag: one undo step from its beginning to its end, drawn straight to the screen
    // while it lasts when the processor can.
    void itemAdjustBegan(const QVFeatureItemPtr& item);
    void itemAdjustedToValue(const QVFeatureItemPtr& item, double value);
    void itemAdjustEnded(const QVFeatureItemPtr& item);
    void activePresetChanged(const QVFeaturePresetItemPtr& from, const QVFeaturePresetItemPtr& to);
    void processorValueChanged(const std::string& keyPath, const pf::Value& oldValue, const pf::Value& newValue);
    void availabilityChanged(const QVFeatureItemPtr& item, bool available);
    void deselectSelectedItemUponUnavailabilityOfItem(const QVFeatureItemPtr& item);

private:
    QVFeatureViewController& screen_;
    std::shared_ptr<QVInteractionBehavior> interactionBehavior_;
    std::shared_ptr<QVValueAdjustBehavior> adjustBehavior_;
    std::shared_ptr<QVSliderIndicatorBehavior> sliderIndicatorBehavior_;
    std::shared_ptr<QVPresetBehavior> presetBehavior_;
    std::shared_ptr<QVSyncBehavior> syncBehavior_;
    std::shared_ptr<QVAvailabilitySyncBehavior> availabilityBehavior_;
    mutable std::shared_ptr<QVFeatureInteraction> defaultInteraction_;
    pf::Observation sliderObservation_;
    std::vector<pf::Observation> targetObjectsObservations_;
};
