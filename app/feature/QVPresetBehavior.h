#pragma once

#include <functional>
#include <memory>

#include "app/feature/QVFeaturePresetItem.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Observation.h"

class MVImageProcessor;
class QVFeature;
class QVFeaturePresetsCategory;
class QVPresetBehavior;

// Hears every change of the processor's preset, whoever made it.
class QVPresetBehaviorDelegate {
public:
    virtual ~QVPresetBehaviorDelegate() = default;
    virtual void presetBehaviorActivePresetChanged(QVPresetBehavior& behavior, const QVFeaturePresetItemPtr& from,
                                                   const QVFeaturePresetItemPtr& to) = 0;
};

// Drives a feature screen's presets: selects the initial preset, applies the active one to the
// processor at its remembered intensity, remembers the intensity a preset is left at, and while
// no preset is active offers the "New" item that saves the processor's state as a user preset.
// A feature model without a presets category makes every operation a no-op.
class QVPresetBehavior {
public:
    // A model with a preset collection outside a presets category, or with two presets
    // categories, fails an assertion.
    QVPresetBehavior(std::shared_ptr<QVFeature> model, std::shared_ptr<MVImageProcessor> processor);
    // Remembers the intensity of the preset in use.
    ~QVPresetBehavior();
    QVPresetBehavior(const QVPresetBehavior&) = delete;
    QVPresetBehavior& operator=(const QVPresetBehavior&) = delete;

    const std::shared_ptr<QVFeaturePresetsCategory>& presetsCategory() const { return presetsCategory_; }
    bool hasPresets() const { return presetsCategory_ != nullptr; }
    bool supportsPresetAdjusting() const;

    // The first preset of the category that is not the base item (the neutral one, normally).
    QVFeaturePresetItemPtr initialPresetItem() const;
    void selectInitialPreset() { setActivePresetItem(initialPresetItem()); }

    QVFeaturePresetItemPtr activePresetItem() const;
    void setActivePresetItem(const QVFeaturePresetItemPtr& preset);
    // The processor's intensity, written into the preset unless it is 0.
    void updatePresetIntensity(const QVFeaturePresetItemPtr& preset);

    double presetIntensity() const;
    void setPresetIntensity(double intensity);

    bool isPresetsCategoryActive() const { return isPresetsCategoryActive_; }
    void setIsPresetsCategoryActive(bool active);
    bool userPresetsCreationEnabled() const;
    // The processor's input model without the values that equal its defaults, in stored form.
    pf::Dictionary inputModelForUserPreset() const;

    const std::shared_ptr<MVImageProcessor>& imageProcessor() const { return processor_; }
    void setImageProcessor(std::shared_ptr<MVImageProcessor> processor);

    void setDelegate(std::weak_ptr<QVPresetBehaviorDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void activatePresetItem(const QVFeaturePresetItemPtr& preset);
    QVFeaturePresetItemPtr createNewUserPreset();
    void enableUserPresetCreation();
    void disableUserPresetCreation();
    void updateBaseItemInputModelIfNeeded();
    void processorPresetMayHaveChanged();

    std::shared_ptr<QVFeature> model_;
    std::shared_ptr<MVImageProcessor> processor_;
    std::shared_ptr<QVFeaturePresetsCategory> presetsCategory_;
    std::weak_ptr<QVPresetBehaviorDelegate> delegate_;
    bool isPresetsCategoryActive_ = false;
    QVFeaturePresetItemPtr lastActivePreset_;
    // Shared with the observation block, which outlives nothing: the handle ends it with us.
    std::shared_ptr<std::function<void()>> presetChanged_;
    pf::Observation activePresetObservation_;
};
