/*
 * Manages a category of presets and the temporary base item from which a user preset is made. A
 * base item is created for an input model and put at the head of the user collection; it is then
 * either turned into a real preset or destroyed. baseItemForUserPresets_ remembers that item
 * between calls, and the methods compare it with what the collection really holds, because the two
 * can drift apart. User collections can also be exported as a property list.
 */
#include "app/feature/collections/QVFeaturePresetsCategory.h"

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVFeatureModelPresetsProvider.h"
#include "app/feature/items/QVFeatureNewPresetItem.h"
#include "app/feature/collections/QVFeatureUserPresetCollection.h"
#include "app/storage/projects/QVPresetNamingStrategy.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Injector.h"

void QVFeaturePresetsCategory::describe(pf::ClassDescription<QVFeaturePresetsCategory>& d) {
    d.readOnlyField(
        "neutralPresetLocalizedTitle",
        [](const QVFeaturePresetsCategory& c) { return c.neutralPresetLocalizedTitle(); },
        [](QVFeaturePresetsCategory& c, std::optional<std::string> title) {
            c.setNeutralPresetLocalizedTitle(std::move(title));
        });
}

QVFeaturePresetsCategory::QVFeaturePresetsCategory() {
    setAppearance(QVFeatureItemCollectionAppearance(QVFeatureItemCollectionAppearancePresets));
    setIsOneOfManyCollection(true);
    setTargetObjectItemKeyPath(std::string("qv_preset"));
    setTargetObjectValueKeyPath(std::string("qv_presetIntensity"));
    // A collection accepts a provider only once, so this one is fixed for the category's lifetime.
    setDataProvider(std::make_shared<QVFeatureModelPresetsProvider>());
}

std::optional<std::string> QVFeaturePresetsCategory::neutralPresetLocalizedTitle() const {
    // A localized title that is already set wins. Otherwise it is derived from the plain title on
    // first use and cached, so this const getter can write the field; without either title the
    // answer stays empty.
    if (!neutralPresetLocalizedTitle_ && neutralPresetTitle())
        neutralPresetLocalizedTitle_ = QVFeatureLocalizedTitle(*neutralPresetTitle());
    return neutralPresetLocalizedTitle_;
}

bool QVFeaturePresetsCategory::validateItemType(const QVFeatureItem& item) const {
    return item.isKindOfClass(QVFeaturePresetItem::staticClass()) ||
           item.isKindOfClass(QVFeaturePresetCollection::staticClass());
}

std::vector<std::shared_ptr<QVFeaturePresetCollection>> QVFeaturePresetsCategory::userCollections() const {
    std::vector<std::shared_ptr<QVFeaturePresetCollection>> found;
    for (const auto& item : items())
        if (auto c = std::dynamic_pointer_cast<QVFeaturePresetCollection>(item); c && c->isUserCollection())
            found.push_back(c);
    return found;
}

std::shared_ptr<QVFeatureUserPresetCollection> QVFeaturePresetsCategory::userCollection() const {
    // The user flag alone is not enough here: the first flagged collection that also has the user
    // collection class is taken. Other flagged collections still count for the export.
    for (const auto& c : userCollections())
        if (auto user = std::dynamic_pointer_cast<QVFeatureUserPresetCollection>(c)) return user;
    return nullptr;
}

void QVFeaturePresetsCategory::createBaseItemForUserPresetsWithInputModel(const pf::Dictionary& inputModel) {
    auto user = userCollection();
    if (!user) return;
    // An equal input model keeps the current base item, so repeated calls do not change the
    // collection.
    if (baseItemForUserPresets_ && baseItemForUserPresets_->inputModel() == inputModel) return;
    activateBaseItem(QVFeatureNewPresetItem::itemWithInputModel(inputModel), *user);
}

void QVFeaturePresetsCategory::activateBaseItem(const QVFeaturePresetItemPtr& item,
                                                QVFeatureUserPresetCollection& collection) {
    const auto& held = collection.items();
    // The old base item is expected in the first place; should it have gone (a reload of the
    // stored presets drops volatile items), the new one is inserted instead.
    if (baseItemForUserPresets_ && !held.empty() && held[indexForNewPresets()] == baseItemForUserPresets_)
        collection.replaceItemAtIndex(indexForNewPresets(), item);
    else
        collection.insertItem(item, indexForNewPresets());
    // Updated last, because the comparison above needs the previous base item.
    baseItemForUserPresets_ = item;
}

void QVFeaturePresetsCategory::destroyUserPresetsBaseItem() {
    auto user = userCollection();
    // The item is removed only while it still heads the collection, so a real preset in that place
    // is left alone. The reference is dropped in either case.
    if (baseItemForUserPresets_ && user && !user->items().empty() && user->items().front() == baseItemForUserPresets_)
        user->removeItemsAtIndices(pf::IndexSet(indexForNewPresets()));
    baseItemForUserPresets_ = nullptr;
}

// Needs an earlier createBaseItemForUserPresetsWithInputModel that found a user collection. The
// preset takes the base item's place: [base, A] becomes [preset, A], and the next base item goes
// in front of both.
QVFeaturePresetItemPtr QVFeaturePresetsCategory::createUserPresetFromBaseItem() {
    MVAssert(baseItemForUserPresets_, "Base item was not created for this category: %s", keyPath().c_str());
    auto user = userCollection();
    MVAssert(user, "Base item was not created for this category: %s", keyPath().c_str());
    const std::string key = keyForNewPresetInCollection(*user);
    // No intensity counts as 1.0. The value is rounded to float precision, so 0.3 is stored as
    // about 0.300000012.
    const double intensity = static_cast<float>(baseItemForUserPresets_->intensity().value_or(1.0));
    auto preset = QVFeaturePresetItem::presetWithKey(key, baseItemForUserPresets_->inputModel(), intensity);
    if (!user->items().empty() && user->items().front() == baseItemForUserPresets_)
        user->replaceItemAtIndex(indexForNewPresets(), preset);
    else
        user->insertItem(preset, indexForNewPresets());
    // The base item no longer heads the collection by now, so this only clears the reference and
    // the new preset stays.
    destroyUserPresetsBaseItem();
    return preset;
}

std::string QVFeaturePresetsCategory::keyForNewPresetInCollection(const QVFeatureItemCollection& collection) const {
    auto injector = pf::Injector::defaultInjector();
    auto strategy = injector ? injector->get<QVPresetNamingStrategy>() : nullptr;
    // A missing injector and an injector without a strategy both end in this assertion.
    MVAssert(strategy, "Injector returned nil naming strategy");
    return strategy->nameForNewPresetInCollection(collection);
}

// Writes fixed type names, so subclasses are exported as the plain preset and collection types. A
// preset's entry carries its key and input model but not its intensity; items that are not presets
// are skipped.
pf::Dictionary QVFeaturePresetsCategory::modelForCollection(const QVFeaturePresetCollection& collection) {
    pf::Array items;
    for (const auto& item : collection.items()) {
        auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item);
        if (!preset) continue;
        pf::Dictionary entry;
        entry.set(pf::Value("type"), pf::Value("QVFeaturePresetItem"));
        entry.set(pf::Value("key"), pf::Value(preset->key()));
        entry.set(pf::Value("inputModel"), pf::Value(preset->inputModel()));
        items.push_back(pf::Value(std::move(entry)));
    }
    pf::Dictionary model;
    model.set(pf::Value("type"), pf::Value("QVFeaturePresetCollection"));
    model.set(pf::Value("key"), pf::Value(collection.key()));
    model.set(pf::Value("items"), pf::Value(std::move(items)));
    return model;
}

pf::Status QVFeaturePresetsCategory::exportCollections(
    const std::vector<std::shared_ptr<QVFeaturePresetCollection>>& collections, const std::filesystem::path& path) {
    pf::Array models;
    for (const auto& collection : collections) models.push_back(pf::Value(modelForCollection(*collection)));
    // The whole list is serialized before the file is touched, so a serialization error leaves an
    // existing file as it was. Without collections an empty array is written.
    auto data = pf::PropertyList::write(pf::Value(std::move(models)), pf::PropertyList::Format::Xml);
    if (!data) return data.error();
    return pf::FileIO::writeAtomically(path, std::span<const std::uint8_t>(data->data(), data->size()));
}

pf::Status QVFeaturePresetsCategory::writeUserCollectionsToPlist(const std::filesystem::path& path) const {
    return exportCollections(userCollections(), path);
}
