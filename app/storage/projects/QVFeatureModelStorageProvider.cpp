/*
 * Keeps a feature item collection and one stored array in step in both directions. Attaching loads
 * the array into the collection and then starts three kinds of observation: the item list, chosen
 * properties of the items, and the store's change notifications. The first two lead to a write of
 * the whole list, the third to a reload. A reload that finds the same items ends without touching
 * the collection, which stops a write from echoing back and forth.
 */
#include "app/storage/projects/QVFeatureModelStorageProvider.h"

#include <algorithm>
#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/runtime/Injector.h"

namespace {

// These lists decide whether a change is worth storing. A value that is no array, such as the
// missing old side of a change, gives an empty list.
std::vector<QVFeatureItemPtr> qvStorageProviderNonVolatileItems(const pf::Value& value) {
    std::vector<QVFeatureItemPtr> items;
    if (const pf::Array* array = value.asArray())
        for (const auto& element : *array)
            if (auto item = element.objectAs<QVFeatureItem>(); item && !item->isVolatile()) items.push_back(item);
    return items;
}

// Volatile items are kept here, as the list serves the bookkeeping of observations, where they do
// no harm.
std::vector<QVFeatureItemPtr> qvStorageProviderItems(const pf::Value& value) {
    std::vector<QVFeatureItemPtr> items;
    if (const pf::Array* array = value.asArray())
        for (const auto& element : *array)
            if (auto item = element.objectAs<QVFeatureItem>()) items.push_back(item);
    return items;
}

// Order and length count: [a, b] differs from [b, a] and from [a]. The pointer test spares a deep
// comparison of an object with itself.
bool qvStorageProviderItemsEqual(const std::vector<QVFeatureItemPtr>& a, const std::vector<QVFeatureItemPtr>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const QVFeatureItemPtr& x, const QVFeatureItemPtr& y) { return x == y || x->isEqual(*y); });
}

}  // namespace

void QVFeatureModelStorageProvider::describe(pf::ClassDescription<QVFeatureModelStorageProvider>&) {}

// Without a default injector the store stays null, and setStorage has to supply one before
// attaching.
QVFeatureModelStorageProvider::QVFeatureModelStorageProvider() {
    QVFeatureRegisterClasses();
    if (auto injector = pf::Injector::defaultInjector()) storage_ = injector->get<QVStorageManager>();
}

// The callbacks hold weak pointers, so one that still runs during destruction fails to lock and
// does nothing.
QVFeatureModelStorageProvider::~QVFeatureModelStorageProvider() {
    storageToken_.reset();
    collectionItemsObserver_.remove();
    itemsKeysObservations_.clear();
}

// No default items and an empty list of them have the same effect. The defaults are shared
// pointers, so populating hands over these very objects and not copies.
std::shared_ptr<QVFeatureModelStorageProvider> QVFeatureModelStorageProvider::providerWithStorageKey(
    const std::string& storageKey, std::optional<std::vector<QVFeatureItemPtr>> defaultItems,
    std::vector<std::string> observableKeys) {
    MVParameterAssert(!storageKey.empty(), "Storage key must not be nil");
    auto provider = std::make_shared<QVFeatureModelStorageProvider>();
    provider->setStorageKey(storageKey);
    provider->defaultItems_ = std::move(defaultItems);
    provider->observableKeys_ = std::move(observableKeys);
    return provider;
}

// Call this before attaching: the notification observer is registered for the store and centre set
// at that moment and does not follow a later change.
void QVFeatureModelStorageProvider::setStorage(std::shared_ptr<QVStorageManager> storage,
                                               std::shared_ptr<pf::NotificationCenter> center) {
    storage_ = std::move(storage);
    center_ = std::move(center);
}

void QVFeatureModelStorageProvider::attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                                           ErrorHandler errorHandler) {
    MVParameterAssert(collection);
    MVAssert(storage_, "Storage must be set before attaching to collection");
    MVParameterAssert(!storageKey().empty(), "Storage key must not be nil");
    setAttachedCollection(collection);
    // The error block has to be in place before populateItems, which may already report a load
    // failure through it.
    setErrorBlock(std::move(errorHandler));
    // Filling comes before observing, so the initial load is not taken for a change and written
    // back.
    populateItems();
    startObservingAttachedCollectionItems();
    startObservingStorageNotifications();
}

// The description is the general text, while the internal message, under its own key, carries the
// cause.
pf::Error QVFeatureModelStorageProvider::loadingError(const std::string& description,
                                                      const std::string& internalMessage) const {
    pf::Dictionary info;
    info.set(pf::Value(pf::Error::DescriptionKey), pf::Value(description));
    info.set(pf::Value(QVInternalErrorMessageKey), pf::Value(internalMessage));
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, pf::Value(std::move(info)));
}

// An unreadable or wrongly typed value fails the whole load; a bad element costs only itself. The
// collection's key path serves just the messages, so loading also works with no collection
// attached.
pf::Result<std::vector<QVFeatureItemPtr>> QVFeatureModelStorageProvider::loadItems() const {
    auto collection = attachedCollection();
    const std::string keyPath = collection ? collection->keyPath() : std::string();
    auto stored = storage_->objectForKeyWithError(storageKey());
    if (!stored)
        return loadingError(MVStringWithFormat("Failed to load items for collection %s", keyPath.c_str()),
                            stored.error().localizedDescription());
    // Nothing stored is a normal state and not an error, which lets populateItems fall back to the
    // defaults.
    if (stored->isNil() || stored->isNull()) return std::vector<QVFeatureItemPtr>();
    const pf::Array* array = stored->asArray();
    if (!array)
        return loadingError(MVStringWithFormat("Failed to load items for collection %s", keyPath.c_str()),
                            MVStringWithFormat("Item at storage key %s is of invalid type: %s", storageKey().c_str(),
                                               pf::Value::typeName(stored->type())));
    std::vector<QVFeatureItemPtr> items;
    std::set<std::string> keys;
    for (const auto& element : *array) {
        auto item = element.objectAs<QVFeatureItem>();
        if (!item) {
            MVLogError(
                "Failed to load item for collection %s: Items array contains item of invalid type: %s", keyPath.c_str(),
                element.isObject() ? element.asObject()->className().c_str() : pf::Value::typeName(element.type()));
            continue;
        }
        // This test comes before the key is recorded, so a dropped item does not claim its key: of
        // two stored items with key "a", the first broken and the second sound, the second is
        // loaded.
        if (auto problem = item->storedStateProblem()) {
            MVLogError("Failed to load item for collection %s: the stored item %s is dropped: %s", keyPath.c_str(),
                       item->key().c_str(), problem->c_str());
            continue;
        }
        // The first holder of a key wins: keys a, b, a load as a, b. Unique keys matter beyond
        // this method, because observations are filed by item key and addObservationsForItems
        // asserts on a repeated one.
        if (!keys.insert(item->key()).second) {
            MVLogError("Failed to load item for collection %s: a stored item repeats the key %s", keyPath.c_str(),
                       item->key().c_str());
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Runs at attach time and again when the stored value changes, so it has to cope with a collection
// that is already filled and observed.
void QVFeatureModelStorageProvider::populateItems() {
    auto collection = attachedCollection();
    if (!collection) return;
    auto loaded = loadItems();
    if (!loaded) {
        // A failed load leaves the collection's present items alone; they are not replaced by the
        // defaults.
        static_cast<void>(handleError(loaded.error()));
        return;
    }
    std::vector<QVFeatureItemPtr> items = std::move(loaded).value();
    // The defaults also step in for a stored array that is empty or whose elements were all
    // dropped.
    if (items.empty() && defaultItems_) items = *defaultItems_;
    // When the provider's own write comes back as a notification, the loaded items equal the
    // current ones and the reload ends here. That keeps the live item objects and breaks the cycle
    // of write, notification and reload. The comparison uses itemsForStorage, the same list that
    // is written.
    if (qvStorageProviderItemsEqual(collection->itemsForStorage(), items)) return;
    // Items a reload brings in are fresh objects; items of the collection that a stored item
    // replaces lose their place first, so each is in one collection at most.
    for (const auto& item : items)
        if (item->superitem() && item->superitem() != collection) item->setSuperitem(nullptr);
    // The search compares pointers, so a held item is released even when an equal fresh object
    // takes its place.
    for (const auto& held : collection->items())
        if (std::find(items.begin(), items.end(), held) == items.end()) held->setSuperitem(nullptr);
    // On a reload the items observer is already active, so the change it reports goes through
    // collectionItemsChanged, which moves the property observations to the new objects.
    collection->setItems(std::move(items));
}

// shared_from_this requires that a shared_ptr already owns the provider, so this cannot run from
// the constructor.
void QVFeatureModelStorageProvider::startObservingAttachedCollectionItems() {
    auto collection = attachedCollection();
    if (!collection) return;
    // A strong pointer in the callback would form a cycle, as the provider owns the observation
    // that owns the callback, and the destructor would not run.
    std::weak_ptr<QVFeatureModelStorageProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelStorageProvider>(shared_from_this());
    // Both sides of the change are requested because collectionItemsChanged compares old with new
    // and needs the old items to drop their observations.
    collectionItemsObserver_ = collection->observe("items", pf::ObservingOptions::New | pf::ObservingOptions::Old,
                                                   [weakSelf](const pf::KeyValueChange& change) {
                                                       if (auto self = weakSelf.lock())
                                                           self->collectionItemsChanged(change);
                                                   });
    // Items present before the observer was added cause no change event, so they are observed
    // explicitly.
    addObservationsForItems(collection->items());
}

// Decides from the non-volatile items whether a change matters, then renews the observations and
// writes the collection.
void QVFeatureModelStorageProvider::collectionItemsChanged(const pf::KeyValueChange& change) {
    auto collection = attachedCollection();
    if (!collection) return;
    MVAssert(collection->feature(), "Collection %s is not attached to feature", collection->keyPath().c_str());
    const auto oldItems = qvStorageProviderNonVolatileItems(change.oldValue);
    const auto newItems = qvStorageProviderNonVolatileItems(change.newValue);
    bool store = false;
    switch (change.kind) {
        // A setting may replace the list without changing what is stored: with v and w volatile,
        // [a, v] to [a, w] compares [a] with [a] and writes nothing.
        case pf::KeyValueChange::Kind::Setting:
            store = !qvStorageProviderItemsEqual(oldItems, newItems);
            break;
        case pf::KeyValueChange::Kind::Insertion:
            store = !newItems.empty();
            break;
        case pf::KeyValueChange::Kind::Removal:
            store = !oldItems.empty();
            break;
        case pf::KeyValueChange::Kind::Replacement:
            // Swapping a volatile item for a stored one, or the reverse, changes the stored list
            // too, so one non-empty side is enough.
            store = !oldItems.empty() || !newItems.empty();
            break;
    }
    if (!store) return;
    // Removal has to come first. When the list goes from [a, b] to [b, c], a and b are dropped and
    // then b and c added; the other way round, b would fail the assertion in
    // addObservationsForItems and then lose its new observations.
    removeObservationsForItems(qvStorageProviderItems(change.oldValue));
    addObservationsForItems(qvStorageProviderItems(change.newValue));
    storeAttachedCollectionItems();
}

void QVFeatureModelStorageProvider::addObservationsForItems(const std::vector<QVFeatureItemPtr>& items) {
    for (const auto& item : items) {
        MVAssert(!itemsKeysObservations_.count(item->key()), "Item %s is already being observed", item->key().c_str());
        auto observations = observeItem(item);
        // Volatile items and items with none of the observed properties leave no entry in the map.
        if (!observations.empty()) itemsKeysObservations_[item->key()] = std::move(observations);
    }
}

// Erasing a key that has no entry does nothing, so volatile items may be passed in.
void QVFeatureModelStorageProvider::removeObservationsForItems(const std::vector<QVFeatureItemPtr>& items) {
    for (const auto& item : items) itemsKeysObservations_.erase(item->key());
}

// Returns one observation for each observable key the item's class has as a field, and none for a
// volatile item, whose changes are not stored.
std::vector<pf::Observation> QVFeatureModelStorageProvider::observeItem(const QVFeatureItemPtr& item) {
    std::vector<pf::Observation> observations;
    if (item->isVolatile()) return observations;
    std::weak_ptr<QVFeatureModelStorageProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelStorageProvider>(shared_from_this());
    for (const auto& key : observableKeys_) {
        const pf::Property* property = item->objectClass().property(key);
        // Unknown keys are skipped without an error, so one list of keys can serve a collection of
        // mixed item classes.
        if (!property || !property->isField()) continue;
        // The old and new values are ignored, since a change to one property rewrites the whole
        // list.
        observations.push_back(qv_observe(*item, key, [weakSelf](const pf::Value&, const pf::Value&) {
            if (auto self = weakSelf.lock()) self->storeAttachedCollectionItems();
        }));
    }
    return observations;
}

// Writes the complete list and no difference, so the stored order follows the collection. A failed
// write goes to the error handler, and the collection keeps its items.
void QVFeatureModelStorageProvider::storeAttachedCollectionItems() {
    auto collection = attachedCollection();
    if (!collection) return;
    pf::Array stored;
    for (const auto& item : collection->itemsForStorage())
        stored.push_back(pf::Value(std::static_pointer_cast<pf::Object>(item)));
    if (auto status = storage_->setObject(pf::Value(std::move(stored)), storageKey()); !status)
        static_cast<void>(handleError(status.error()));
}

void QVFeatureModelStorageProvider::startObservingStorageNotifications() {
    auto sender = std::dynamic_pointer_cast<pf::Object>(storage_);
    // Without a centre of its own the provider resolves the default one here, at registration and
    // not at construction.
    auto center = center_ ? center_ : pf::NotificationCenter::defaultCenter();
    std::weak_ptr<QVFeatureModelStorageProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelStorageProvider>(shared_from_this());
    storageToken_ = center->addObserver(kQVStorageChangedNotification, sender, [weakSelf](const pf::Notification& n) {
        if (auto self = weakSelf.lock()) self->handleStorageNotification(n);
    });
}

// The store announces changes of other keys as well, and these are passed over, as is a
// notification without a string key. The provider's own writes are not told apart here;
// populateItems settles them by comparison.
void QVFeatureModelStorageProvider::handleStorageNotification(const pf::Notification& notification) {
    MVAssert(notification.name() == kQVStorageChangedNotification);
    const pf::Value& key = notification.userInfo()[std::string_view(kQVStorageNotificationAffectedKeyKey)];
    if (const std::string* affected = key.asString(); affected && *affected == storageKey()) populateItems();
}
