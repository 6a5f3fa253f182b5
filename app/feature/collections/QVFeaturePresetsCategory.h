#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/collections/QVFeatureItemMultiCollection.h"
#include "app/feature/items/QVFeaturePresetItem.h"

class QVFeaturePresetCollection;
class QVFeatureUserPresetCollection;

// The one presets category of a feature. A feature model lists its built-in presets as its items;
// its presets provider regroups them into the neutral, user and built-in collections. While no
// preset is active the user collection starts with the base item "New", from which a new user
// preset is made.
class QVFeaturePresetsCategory : public QVFeatureItemMultiCollection {
    PF_CLASS(QVFeaturePresetsCategory, QVFeatureItemMultiCollection)
public:
    PF_READONLY_PROPERTY(bool, disableNeutralPreset, DisableNeutralPreset, false)
    PF_READONLY_PROPERTY(std::optional<std::string>, neutralPresetTitle, NeutralPresetTitle)

    // Presets appearance, one of many, the processor's "qv_preset" and "qv_presetIntensity" as
    // targets, and a presets provider.
    QVFeaturePresetsCategory();

    // The stored localized title, else the features table's entry for the neutral preset title;
    // none while that title is none.
    std::optional<std::string> neutralPresetLocalizedTitle() const;
    void setNeutralPresetLocalizedTitle(std::optional<std::string> title) {
        neutralPresetLocalizedTitle_ = std::move(title);
    }

    bool validateItemType(const QVFeatureItem& item) const override;

    std::vector<std::shared_ptr<QVFeaturePresetCollection>> userCollections() const;
    std::shared_ptr<QVFeatureUserPresetCollection> userCollection() const;

    const QVFeaturePresetItemPtr& baseItemForUserPresets() const { return baseItemForUserPresets_; }
    // Without a user collection nothing happens; a base item of an equal input model stays.
    void createBaseItemForUserPresetsWithInputModel(const pf::Dictionary& inputModel);
    void destroyUserPresetsBaseItem();
    // The base item's place goes to a new stored preset named by the injector's naming strategy;
    // without a base item this fails an assertion.
    QVFeaturePresetItemPtr createUserPresetFromBaseItem();
    static constexpr std::size_t indexForNewPresets() { return 0; }

    // The user's presets as a property list in the form feature models write presets: one
    // dictionary per collection ("type", "key", "items"), one per item with an input model
    // ("type", "key", "inputModel"); titles and intensities are not written. Written atomically.
    pf::Status writeUserCollectionsToPlist(const std::filesystem::path& path) const;
    static pf::Status exportCollections(const std::vector<std::shared_ptr<QVFeaturePresetCollection>>& collections,
                                        const std::filesystem::path& path);
    static pf::Dictionary modelForCollection(const QVFeaturePresetCollection& collection);

    static void describe(pf::ClassDescription<QVFeaturePresetsCategory>& d);

private:
    void activateBaseItem(const QVFeaturePresetItemPtr& item, QVFeatureUserPresetCollection& collection);
    std::string keyForNewPresetInCollection(const QVFeatureItemCollection& collection) const;

    mutable std::optional<std::string> neutralPresetLocalizedTitle_;
    QVFeaturePresetItemPtr baseItemForUserPresets_;
};
