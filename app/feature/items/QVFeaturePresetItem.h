#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/feature/items/QVFeatureSelectableItem.h"

// A named starting point for a feature's processor: processor input values in their stored form
// and the intensity at which they apply (0 to 1; none and 0 both mean full strength). Its value,
// for the collections that look presets up by value, is the item itself.
class QVFeaturePresetItem : public QVFeatureSelectableItem {
    PF_CLASS(QVFeaturePresetItem, QVFeatureSelectableItem)
public:
    PF_READONLY_PROPERTY(pf::Dictionary, inputModel, InputModel)
    PF_PROPERTY(std::optional<double>, intensity, Intensity)

    QVFeaturePresetItem();

    // The key must not be empty and the intensity must lie in [0, 1]; parameter assertions
    // otherwise.
    static std::shared_ptr<QVFeaturePresetItem> presetWithKey(const std::string& key, pf::Dictionary inputModel,
                                                              double intensity);

    // In a user collection.
    bool isUserPreset() const;
    // The temporary "New" item from which the user makes a preset.
    bool isBaseForNewPresets() const { return isBaseForNewPresets_; }
    void setIsBaseForNewPresets(bool base) { isBaseForNewPresets_ = base; }

    // What an undo step stores to find the preset again: the key path and a hash of the input
    // model, with a separator that neither part contains, so no two presets share an identifier
    // unless both parts are equal.
    std::string undoId() const;

    pf::Value selectableValue() const override;
    // An intensity outside [0, 1] (or not a number).
    std::optional<std::string> storedStateProblem() const override;

    // The renderer of the item's thumbnail, held weakly; observable.
    std::shared_ptr<pf::Object> thumbnailRenderer() const { return thumbnailRenderer_.lock(); }
    void setThumbnailRenderer(const std::shared_ptr<pf::Object>& renderer);

    static void describe(pf::ClassDescription<QVFeaturePresetItem>& d);

private:
    bool isBaseForNewPresets_ = false;
    std::weak_ptr<pf::Object> thumbnailRenderer_;
};

using QVFeaturePresetItemPtr = std::shared_ptr<QVFeaturePresetItem>;
