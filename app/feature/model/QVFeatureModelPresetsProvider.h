#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/model/QVFeatureModelDataProvider.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Observation.h"

class QVFeatureItemCollection;
class QVFeaturePresetCollection;
class QVFeaturePresetsCategory;
class QVFeatureUserPresetCollection;
class QVStorageManager;

// The provider of every presets category: it regroups the category's built-in presets into the
// neutral, user and built-in collections, and once the category knows its feature it keeps the
// user presets in the store ("Presets.UserCollections.<feature>.User") and the intensities the
// user chose for built-in presets ("Presets.Intensities.<feature>.Quarvel").
//
// Stored intensities are outside data: an entry that is not a number in [0, 1] is dropped with a
// log line and the preset keeps its intensity.
class QVFeatureModelPresetsProvider : public QVFeatureModelDataProvider {
    PF_CLASS(QVFeatureModelPresetsProvider, QVFeatureModelDataProvider)
public:
    // Takes the injector's store.
    QVFeatureModelPresetsProvider();

    // Only a presets category.
    std::optional<std::string> refusalForCollection(const QVFeatureItemCollection& collection) const override;
    void attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                ErrorHandler errorHandler) override;

    const std::shared_ptr<QVStorageManager>& storage() const { return storage_; }
    void setStorage(std::shared_ptr<QVStorageManager> storage) { storage_ = std::move(storage); }

    std::shared_ptr<QVFeaturePresetsCategory> presetsCategory() const;
    std::shared_ptr<QVFeaturePresetCollection> builtinCollection() const;
    std::shared_ptr<QVFeatureUserPresetCollection> userCollection() const;

    static constexpr const char* neutralPresetKey() { return "Neutral"; }
    static constexpr const char* builtinCollectionKey() { return "Quarvel"; }
    static constexpr const char* userCollectionKey() { return "User"; }
    std::string neutralPresetTitle() const;
    std::string neutralPresetLocalizedTitle() const;
    std::string featureName() const;
    std::string customIntensitiesStorageKey() const;
    std::string userCollectionStorageKey() const;

    // Built-in preset key to intensity, for every built-in preset that has one.
    pf::Dictionary builtinPresetsIntensities() const;
    void saveCustomIntensities();

private:
    void populateItems();
    void setupFeatureObservation();
    void attachedCategoryFeatureChangedTo(bool hasFeature);
    void attachUserCollectionToProvider();
    void loadCustomIntensities();
    void assignCustomIntensities(const pf::Dictionary& intensities);
    void setupBuiltinPresetsObservations();
    std::vector<QVFeaturePresetItemPtr> builtinPresets() const;

    std::shared_ptr<QVStorageManager> storage_;
    pf::Observation featureObservation_;
    std::vector<pf::Observation> presetIntensitiesObservations_;
};
