#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeatureModelDataProvider.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/Observation.h"

class QVStorageManager;

// Binds one feature item collection to one key of the key/value store: attaching fills the
// collection from the store (or with the default items when nothing is stored), every change of
// the collection's non-volatile items or of an observed property of one of them writes the items
// back, and a change of the stored value by anyone reloads the collection.
//
// Stored data is outside data: a stored value that is not an array is an error for the error
// block; elements that are not feature items, and items whose key an earlier stored item already
// has, are skipped and logged, and the rest loads.
class QVFeatureModelStorageProvider : public QVFeatureModelDataProvider {
    PF_CLASS(QVFeatureModelStorageProvider, QVFeatureModelDataProvider)
public:
    PF_READONLY_PROPERTY(std::string, storageKey, StorageKey)

    // Takes the injector's store and the default notification centre.
    QVFeatureModelStorageProvider();
    ~QVFeatureModelStorageProvider() override;

    // An empty storage key fails a parameter assertion.
    static std::shared_ptr<QVFeatureModelStorageProvider> providerWithStorageKey(
        const std::string& storageKey, std::optional<std::vector<QVFeatureItemPtr>> defaultItems,
        std::vector<std::string> observableKeys);

    const std::optional<std::vector<QVFeatureItemPtr>>& defaultItems() const { return defaultItems_; }
    const std::vector<std::string>& observableKeys() const { return observableKeys_; }

    const std::shared_ptr<QVStorageManager>& storage() const { return storage_; }
    // For a store of one's own; the notifications observed are those posted on `center` by it.
    void setStorage(std::shared_ptr<QVStorageManager> storage,
                    std::shared_ptr<pf::NotificationCenter> center = nullptr);

    void attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                ErrorHandler errorHandler) override;

    // Loads the stored items into the attached collection (see the class comment).
    void populateItems();
    // The items stored under the key, checked; an error when the stored value is not an array.
    pf::Result<std::vector<QVFeatureItemPtr>> loadItems() const;
    void storeAttachedCollectionItems();

    static void describe(pf::ClassDescription<QVFeatureModelStorageProvider>& d);

private:
    void startObservingAttachedCollectionItems();
    void collectionItemsChanged(const pf::KeyValueChange& change);
    void addObservationsForItems(const std::vector<QVFeatureItemPtr>& items);
    void removeObservationsForItems(const std::vector<QVFeatureItemPtr>& items);
    std::vector<pf::Observation> observeItem(const QVFeatureItemPtr& item);
    void startObservingStorageNotifications();
    void handleStorageNotification(const pf::Notification& notification);
    pf::Error loadingError(const std::string& description, const std::string& internalMessage) const;

    std::optional<std::vector<QVFeatureItemPtr>> defaultItems_;
    std::vector<std::string> observableKeys_;
    std::shared_ptr<QVStorageManager> storage_;
    std::shared_ptr<pf::NotificationCenter> center_;
    pf::Observation collectionItemsObserver_;
    std::map<std::string, std::vector<pf::Observation>> itemsKeysObservations_;
    pf::NotificationToken storageToken_;
};
