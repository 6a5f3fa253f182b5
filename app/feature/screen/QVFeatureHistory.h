#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/feature/items/QVFeatureItem.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {
class Object;
}
class MVTexture;
class QVAvailabilitySyncBehaviorDelegate;
class QVFeatureUndoBehavior;
class QVFeatureViewController;
class QVPlaybackStep;
class QVProcessorUndoBehavior;

// The in-feature history of a feature screen: the feature undo behaviour (for a model with undo
// functionality) and the processor undo behaviour registered with it, the texts of each kind of
// edit, the processor state a step captures and restores, the replay of flatten steps, the state
// bar's undo and redo, and quiet availability while the history rewrites the item values.
//
// The screen owns it and stays the delegate of both undo behaviours (it hands each call on here);
// the screen's description hooks may be overridden, and their base texts are made here. It reads
// the screen's model, processor, presets, input texture and availability behaviour. Main thread
// only.
class QVFeatureHistory {
public:
    explicit QVFeatureHistory(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureHistory(const QVFeatureHistory&) = delete;
    QVFeatureHistory& operator=(const QVFeatureHistory&) = delete;

    void createFeatureUndoBehavior();
    void createProcessorUndoBehavior();
    const std::shared_ptr<QVFeatureUndoBehavior>& featureUndoBehavior() const { return featureUndoBehavior_; }
    const std::shared_ptr<QVProcessorUndoBehavior>& processorUndoBehavior() const { return processorUndoBehavior_; }
    void setProcessorUndoBehavior(std::shared_ptr<QVProcessorUndoBehavior> behavior) {
        processorUndoBehavior_ = std::move(behavior);
    }

    // The texts of the steps.
    std::optional<std::string> playbackDescriptionForAdjustmentOfItem(const QVFeatureItemPtr& item,
                                                                      const std::string& presentableValue);
    std::optional<std::string> playbackDescriptionForResetOfItem(const QVFeatureItemPtr& item);
    std::optional<std::string> playbackDescriptionForToggleOfItem(const QVFeatureItemPtr& item);
    std::optional<std::string> undoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item);
    std::optional<std::string> redoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item);
    std::optional<std::string> playbackDescriptionForSelectionOfSubItem(const QVFeatureItemPtr& item);
    QVFeatureItemPtr currentSelectableItemForItemCollection(const QVFeatureItemCollectionPtr& collection);

    // The processor state a step captures and restores.
    std::shared_ptr<pf::Object> presetItemWithUniqueIdentifier(const std::optional<std::string>& identifier);
    std::optional<std::string> uniqueIdentifierForPresetItem(const std::shared_ptr<pf::Object>& item);
    pf::Dictionary imageProcessorInputModel();
    void setImageProcessorInputModel(const pf::Dictionary& model);
    std::shared_ptr<pf::Object> imageProcessorPresetItem();
    void setImageProcessorPresetItem(const std::shared_ptr<pf::Object>& item);
    double imageProcessorPresetIntensity();
    void setImageProcessorPresetIntensity(double intensity);
    bool isUsingInitialInputTexture();
    void replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>& texture);

    // Replay.
    void playCustomStep(const std::shared_ptr<QVPlaybackStep>& step);
    void playFlattenStep(const std::shared_ptr<QVPlaybackStep>& step);

    // The feature undo behaviour's notifications: before an undo or redo the availability
    // behaviour is quiet; after it (or a failure) it speaks again.
    void historyWillChange();
    void historyDidChange(const std::optional<std::string>& description);
    void historyFailed();
    bool hasStoredAvailabilityBehaviorDelegate() const { return storedAvailabilityBehaviorDelegate_.has_value(); }

    // The state bar's buttons: a failure is logged and changes nothing.
    void undo();
    void redo();

private:
    void step(pf::Status (QVFeatureUndoBehavior::*move)());
    void storeAvailabilityBehaviorDelegate();
    void restoreAvailabilityBehaviorDelegate();

    QVFeatureViewController& screen_;
    std::shared_ptr<QVFeatureUndoBehavior> featureUndoBehavior_;
    std::shared_ptr<QVProcessorUndoBehavior> processorUndoBehavior_;
    // Set only between a "will undo/redo" and its "did" or "failed"; it may hold an empty delegate.
    std::optional<std::weak_ptr<QVAvailabilitySyncBehaviorDelegate>> storedAvailabilityBehaviorDelegate_;
};
