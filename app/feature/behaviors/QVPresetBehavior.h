#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/feature/items/QVFeaturePresetItem.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/Observation.h"

class MVImageProcessor;
class MVTexture;
class QVPresetThumbnailRenderer;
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
//
// When the processor renders presets (QVPresetRendering) and an input texture and a thumbnail size
// are known, the behaviour builds one thumbnail renderer (on the injector's GPU queue) and hands it
// to every preset of the category; a new texture, size or processor, or new content of the
// texture, builds a new one. Main thread only.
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
    bool supportsPresetRendering() const;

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

    // The texture thumbnails are made of (held weakly) and the size of one thumbnail in points; a
    // zero size means no thumbnails.
    void setThumbnailRenderingInputTexture(const std::shared_ptr<MVTexture>& texture, pf::Size size);
    std::shared_ptr<MVTexture> inputTexture() const { return inputTexture_.lock(); }
    pf::Size thumbnailsSize() const { return thumbnailsSize_; }
    const std::shared_ptr<QVPresetThumbnailRenderer>& thumbnailRenderer() const { return thumbnailRenderer_; }
    // When set, new content of the input texture no longer builds a new renderer.
    bool ignoreThumbnailsTextureChanges() const { return ignoreThumbnailsTextureChanges_; }
    void setIgnoreThumbnailsTextureChanges(bool ignore) { ignoreThumbnailsTextureChanges_ = ignore; }

    void setDelegate(std::weak_ptr<QVPresetBehaviorDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void activatePresetItem(const QVFeaturePresetItemPtr& preset);
    QVFeaturePresetItemPtr createNewUserPreset();
    void enableUserPresetCreation();
    void disableUserPresetCreation();
    void updateBaseItemInputModelIfNeeded();
    void processorPresetMayHaveChanged();
    void observeInputTextureGenerationID();
    void createThumbnailRenderer();
    void setThumbnailRenderer(std::shared_ptr<QVPresetThumbnailRenderer> renderer);
    std::vector<QVFeaturePresetItemPtr> allPresetsInCategory() const;
    void applyThumbnailRendererForPresets(const std::vector<QVFeaturePresetItemPtr>& presets);
    void applyRendererForBaseItemIfNeeded();

    std::shared_ptr<QVFeature> model_;
    std::shared_ptr<MVImageProcessor> processor_;
    std::shared_ptr<QVFeaturePresetsCategory> presetsCategory_;
    std::weak_ptr<QVPresetBehaviorDelegate> delegate_;
    bool isPresetsCategoryActive_ = false;
    QVFeaturePresetItemPtr lastActivePreset_;
    // Shared with the observation block, which outlives nothing: the handle ends it with us.
    std::shared_ptr<std::function<void()>> presetChanged_;
    pf::Observation activePresetObservation_;
    std::weak_ptr<MVTexture> inputTexture_;
    pf::Size thumbnailsSize_{0, 0};
    std::shared_ptr<QVPresetThumbnailRenderer> thumbnailRenderer_;
    bool ignoreThumbnailsTextureChanges_ = false;
    // Like presetChanged_: the texture may change on another thread, the rebuild runs on the main
    // queue, and only while the behaviour lives.
    std::shared_ptr<std::function<void()>> inputTextureChanged_;
    pf::Observation inputTextureGenerationObservation_;
};
