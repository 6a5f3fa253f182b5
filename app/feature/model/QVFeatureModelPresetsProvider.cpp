/*
 * Rearranges a category's presets into neutral, user and built-in collections and keeps custom
 * intensities in storage. Attaching builds the collections at once, but stored data waits until
 * the category has its feature, since the feature's key is part of the storage keys. From then on,
 * a change to a built-in preset's intensity writes the built-in intensities back together. The
 * category is held weakly and its collections are found again by key when needed, so those lookups
 * give null once it has gone.
 */
#include "app/feature/model/QVFeatureModelPresetsProvider.h"

#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/collections/QVFeatureUserPresetCollection.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/storage/projects/QVFeatureModelStorageProvider.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/runtime/Injector.h"

namespace {
std::string qvPresetsDefaultTableEntry(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return tables->defaultTable()->localizedString(key).value_or(key);
}
}  // namespace

QVFeatureModelPresetsProvider::QVFeatureModelPresetsProvider() {
    // storage_ stays null without an injector; loading, saving and the user collection's own
    // provider are then skipped, and presets live in memory only.
    if (auto injector = pf::Injector::defaultInjector()) storage_ = injector->get<QVStorageManager>();
}

std::optional<std::string> QVFeatureModelPresetsProvider::refusalForCollection(
    const QVFeatureItemCollection& collection) const {
    // Refusing while the file is read gives an error with a message; attachToItemCollection meets
    // the same mismatch with an assertion.
    if (collection.isKindOfClass(QVFeaturePresetsCategory::staticClass())) return std::nullopt;
    return MVStringWithFormat("This provider works only on QVFeaturePresetsCategory objects, got: %s",
                              collection.className().c_str());
}

void QVFeatureModelPresetsProvider::attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                                           ErrorHandler errorHandler) {
    MVParameterAssert(collection && collection->isKindOfClass(QVFeaturePresetsCategory::staticClass()),
                      "This provider works only on QVFeaturePresetsCategory objects, got: %s",
                      collection ? collection->className().c_str() : "(null)");
    // The order matters: populateItems reads the category through the weak pointer and may report
    // a non-preset to the error block, and the observation needs the collections that
    // populateItems made.
    setAttachedCollection(collection);
    setErrorBlock(std::move(errorHandler));
    populateItems();
    setupFeatureObservation();
}

std::shared_ptr<QVFeaturePresetsCategory> QVFeatureModelPresetsProvider::presetsCategory() const {
    return std::static_pointer_cast<QVFeaturePresetsCategory>(attachedCollection());
}

std::shared_ptr<QVFeaturePresetCollection> QVFeatureModelPresetsProvider::builtinCollection() const {
    auto category = presetsCategory();
    return category ? std::dynamic_pointer_cast<QVFeaturePresetCollection>((*category)[builtinCollectionKey()])
                    : nullptr;
}

std::shared_ptr<QVFeatureUserPresetCollection> QVFeatureModelPresetsProvider::userCollection() const {
    auto category = presetsCategory();
    return category ? std::dynamic_pointer_cast<QVFeatureUserPresetCollection>((*category)[userCollectionKey()])
                    : nullptr;
}

std::string QVFeatureModelPresetsProvider::neutralPresetTitle() const {
    auto category = presetsCategory();
    return category && category->neutralPresetTitle() ? *category->neutralPresetTitle() : std::string("Neutral");
}

std::string QVFeatureModelPresetsProvider::neutralPresetLocalizedTitle() const {
    auto category = presetsCategory();
    if (category)
        if (auto title = category->neutralPresetLocalizedTitle()) return *title;
    return qvPresetsDefaultTableEntry("Neutral");
}

std::string QVFeatureModelPresetsProvider::featureName() const {
    auto category = presetsCategory();
    auto feature = category ? category->feature() : nullptr;
    return feature ? feature->key() : std::string();
}

std::string QVFeatureModelPresetsProvider::customIntensitiesStorageKey() const {
    return qv_keyForCustomPresetIntensitiesOfCollection(builtinCollectionKey(), featureName());
}

std::string QVFeatureModelPresetsProvider::userCollectionStorageKey() const {
    return qv_keyForUserPresetCollection(userCollectionKey(), featureName());
}

void QVFeatureModelPresetsProvider::populateItems() {
    auto category = presetsCategory();
    // The built-in presets leave the category for their own collection.
    auto builtins = category->items();
    // builtins is a separate list, so the presets stay alive while the category's own items are
    // replaced further down.
    for (const auto& item : builtins) item->setSuperitem(nullptr);

    auto user = std::make_shared<QVFeatureUserPresetCollection>();
    user->setKey(userCollectionKey());
    user->setTitle(std::string("User"));
    user->setLocalizedTitle(qvPresetsDefaultTableEntry("User"));

    auto builtin = std::make_shared<QVFeaturePresetCollection>();
    builtin->setKey(builtinCollectionKey());
    builtin->setTitle(std::string("Quarvel"));
    builtin->setLocalizedTitle(qvPresetsDefaultTableEntry("Quarvel"));
    std::vector<QVFeatureItemPtr> presets;
    for (const auto& item : builtins) {
        // Of five items with one that is no preset, four move to the built-in collection in their
        // old order and one error is reported; the rest of the set-up goes on.
        if (builtin->validateItemType(*item))
            presets.push_back(item);
        else
            static_cast<void>(
                handleError(pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                                      "A presets category holds " + item->description() + ", which is no preset")));
    }
    builtin->setItems(std::move(presets));

    std::vector<QVFeatureItemPtr> collections;
    // The neutral preset gets a collection of its own, so builtinPresets() leaves it out and its
    // intensity is neither observed nor stored here.
    if (!category->disableNeutralPreset()) {
        auto neutral = std::make_shared<QVFeaturePresetCollection>();
        neutral->setKey(neutralPresetKey());
        neutral->setTitle(neutralPresetTitle());
        neutral->setLocalizedTitle(neutralPresetLocalizedTitle());
        auto preset = QVFeaturePresetItem::presetWithKey(neutralPresetKey(), pf::Dictionary(), 1.0);
        // presetWithKey takes an intensity, so the 1.0 is removed again here: this preset has
        // none.
        preset->setIntensity(std::nullopt);
        preset->setTitle(neutralPresetTitle());
        preset->setLocalizedTitle(neutralPresetLocalizedTitle());
        preset->setNonAdjustable(true);
        preset->setHelpTopic(QVHelpTopic(QVHelpTopicOverview));
        neutral->setItems({preset});
        collections.push_back(neutral);
    }
    collections.push_back(user);
    collections.push_back(builtin);
    // Replaces the flat list: the category now holds neutral (unless disabled), user and built-in,
    // in this order.
    category->setItems(std::move(collections));
}

void QVFeatureModelPresetsProvider::setupFeatureObservation() {
    // This object owns the observation, so a shared pointer in its callback would keep the
    // provider alive through itself.
    std::weak_ptr<QVFeatureModelPresetsProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelPresetsProvider>(shared_from_this());
    // The initial call covers a category that already has its feature; otherwise the work waits
    // until the feature is set, as attachCategories does at the end of loading.
    featureObservation_ =
        qv_observeWithInitial(*presetsCategory(), "feature", [weakSelf](const pf::Value&, const pf::Value& now) {
            if (auto self = weakSelf.lock()) self->attachedCategoryFeatureChangedTo(now.isObject());
        });
}

void QVFeatureModelPresetsProvider::attachedCategoryFeatureChangedTo(bool hasFeature) {
    if (!hasFeature) {
        // Without a feature there is no name for the storage keys, so saving stops with the
        // observations.
        presetIntensitiesObservations_.clear();
        return;
    }
    attachUserCollectionToProvider();
    // On the first feature, stored intensities are set before the presets are observed, so loading
    // does not write them straight back.
    loadCustomIntensities();
    setupBuiltinPresetsObservations();
}

void QVFeatureModelPresetsProvider::attachUserCollectionToProvider() {
    auto user = userCollection();
    if (!user || !storage_) return;
    // A new provider is made when a feature arrives because the storage key depends on the
    // feature's key. It is given this provider's error block, so its failures are heard in the
    // same place.
    auto provider =
        QVFeatureModelStorageProvider::providerWithStorageKey(userCollectionStorageKey(), std::nullopt, {"intensity"});
    provider->setStorage(storage_);
    user->setDataProvider(provider);
    provider->attachToItemCollection(user, errorBlock());
}

std::vector<QVFeaturePresetItemPtr> QVFeatureModelPresetsProvider::builtinPresets() const {
    std::vector<QVFeaturePresetItemPtr> presets;
    auto builtin = builtinCollection();
    if (!builtin) return presets;
    builtin->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
        if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item)) presets.push_back(preset);
    });
    return presets;
}

void QVFeatureModelPresetsProvider::loadCustomIntensities() {
    if (!storage_) return;
    const pf::Value stored = storage_->objectForKeyedSubscript(customIntensitiesStorageKey());
    // With nothing stored yet, the presets keep the intensities they came with.
    if (stored.isNil() || stored.isNull()) return;
    const pf::Dictionary* intensities = stored.asDictionary();
    if (!intensities) {
        MVLogError("Custom preset intensities under %s are a %s, not a dictionary: ignored",
                   customIntensitiesStorageKey().c_str(), pf::Value::typeName(stored.type()));
        return;
    }
    assignCustomIntensities(*intensities);
}

void QVFeatureModelPresetsProvider::assignCustomIntensities(const pf::Dictionary& intensities) {
    // Walking the presets rather than the stored entries passes over keys that name no present
    // preset.
    for (const auto& preset : builtinPresets()) {
        const pf::Value* stored = intensities.find(pf::Value(preset->key()));
        if (!stored) continue;
        // With 0.4 stored for one preset and 1.5 for another, the first gets 0.4 and the second
        // keeps its own value; 0 and 1 are accepted, true and NaN are not.
        const bool valid = stored->isNumber() && stored->type() != pf::Value::Type::Bool &&
                           std::isfinite(stored->doubleValue()) && stored->doubleValue() >= 0 &&
                           stored->doubleValue() <= 1;
        if (!valid) {
            MVLogError("Stored intensity of preset %s is not a number in [0, 1]: %s; dropped",
                       preset->keyPath().c_str(), stored->description().c_str());
            continue;
        }
        preset->setIntensity(stored->doubleValue());
    }
}

void QVFeatureModelPresetsProvider::setupBuiltinPresetsObservations() {
    // Cleared first, so that a second feature does not leave two observers on a preset and save
    // twice for each change.
    presetIntensitiesObservations_.clear();
    std::weak_ptr<QVFeatureModelPresetsProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelPresetsProvider>(shared_from_this());
    for (const auto& preset : builtinPresets())
        presetIntensitiesObservations_.push_back(
            qv_observe(*preset, "intensity", [weakSelf](const pf::Value&, const pf::Value&) {
                if (auto self = weakSelf.lock()) self->saveCustomIntensities();
            }));
}

pf::Dictionary QVFeatureModelPresetsProvider::builtinPresetsIntensities() const {
    pf::Dictionary intensities;
    auto builtin = builtinCollection();
    if (!builtin) return intensities;
    // A preset without an intensity is left out of the dictionary, so the next load leaves it as
    // it is.
    for (const auto& item : builtin->items())
        if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item); preset && preset->intensity())
            intensities.set(pf::Value(preset->key()), pf::Value(*preset->intensity()));
    return intensities;
}

void QVFeatureModelPresetsProvider::saveCustomIntensities() {
    if (!storage_) return;
    // The whole dictionary is written even for a single change. If storing fails, the error block
    // hears it and the preset keeps its new intensity in memory.
    if (auto status = storage_->setObject(pf::Value(builtinPresetsIntensities()), customIntensitiesStorageKey());
        !status)
        static_cast<void>(handleError(status.error()));
}
