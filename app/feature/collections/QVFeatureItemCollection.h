#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/collections/QVFeatureItemCollectionAppearance.h"
#include "app/feature/collections/QVMutableFeatureItemCollection.h"
#include "platform/graphics/Color.h"

class QVFeatureModelDataProvider;

// A feature item that holds an ordered array of further items. Every item taken in gets the
// collection as its superitem and the collection's feature model as its feature, and loses both
// when taken out; adding, inserting and replacing accept only items of a class the collection
// takes that are in no other collection. Every change of the items replaces the whole array, so
// observers of "items" hear one setting change per mutation.
class QVFeatureItemCollection : public QVFeatureItem, public QVMutableFeatureItemCollection {
    PF_CLASS(QVFeatureItemCollection, QVFeatureItem)
public:
    PF_PROPERTY(QVFeatureItemCollectionAppearance, appearance, Appearance,
                QVFeatureItemCollectionAppearance(QVFeatureItemCollectionAppearanceTools))
    PF_PROPERTY(bool, isOneOfManyCollection, IsOneOfManyCollection, false)
    PF_PROPERTY(std::optional<std::string>, targetObjectItemKeyPath, TargetObjectItemKeyPath)
    PF_READONLY_PROPERTY(bool, updateRepresentativeItemOnSubItemSelection, UpdateRepresentativeItemOnSubItemSelection,
                         false)
    PF_READONLY_PROPERTY(bool, firstItemIsInitiallySelected, FirstItemIsInitiallySelected, false)
    PF_READONLY_PROPERTY(std::optional<pf::Color>, headerBackgroundColor, HeaderBackgroundColor)

    using Block = std::function<void(const QVFeatureItemPtr& item, bool& stop)>;

    const std::vector<QVFeatureItemPtr>& items() const { return items_; }

    // Mutations. setItems checks nothing; the others check each new item (validateItem).
    void setItems(std::vector<QVFeatureItemPtr> items) override;
    void addItem(const QVFeatureItemPtr& item) override;
    // Removes every item equal to the given one and clears the given item's ownership.
    void removeItem(const QVFeatureItemPtr& item) override;
    // Removes exactly this object, wherever it stands; nothing when the collection lacks it.
    void removeItemIdenticalTo(const QVFeatureItemPtr& item);
    void insertItems(const std::vector<QVFeatureItemPtr>& items, const pf::IndexSet& indices) override;
    void removeItemsAtIndices(const pf::IndexSet& indices) override;
    void replaceItemsAtIndices(const pf::IndexSet& indices, const std::vector<QVFeatureItemPtr>& items) override;
    // Once set, a provider stays; a second one fails an assertion.
    void setDataProvider(std::shared_ptr<QVFeatureModelDataProvider> dataProvider) override;
    const std::shared_ptr<QVFeatureModelDataProvider>& dataProvider() const { return dataProvider_; }
    // Asks the provider, if any, to fill the collection; its errors are logged with the key path.
    void attachProvider();

    // The item whose images the collection's own cell shows; set at run time.
    const QVFeatureItemPtr& representativeItem() const { return representativeItem_; }
    void setRepresentativeItem(QVFeatureItemPtr item);

    // Whether the collection takes items of the item's class (any item here).
    virtual bool validateItemType(const QVFeatureItem& item) const;
    // Assertions before adding: the class is accepted and the item is in no collection.
    void validateItem(const QVFeatureItem& item) const;
    void validateItemsArray(const std::vector<QVFeatureItemPtr>& items) const;

    void setFeature(const std::shared_ptr<QVFeature>& feature) override;
    void setIsDisabled(bool disabled) override;
    void announceDisabledChange(const std::function<void()>& mutate) override;

    // Everything below the collection, depth first, each collection before its items; the
    // collection itself is not visited. Answers true when the block stopped.
    void enumerateItemsWithBlock(const Block& block) const;
    bool enumerateItemCollection(const QVFeatureItemCollection& collection, const Block& block) const;

    // The first direct selectable item whose value equals `value` (nil: the first without value).
    virtual QVFeatureItemPtr selectableItemWithValue(const pf::Value& value) const;
    // The first direct item with that key.
    QVFeatureItemPtr operator[](std::string_view key) const;

    std::vector<QVFeatureItemPtr> volatileItems() const;
    std::vector<QVFeatureItemPtr> itemsForStorage() const;

    // A collection may adopt the editing interface and still offer no editing.
    virtual bool supportsItemEditing() const;
    bool supportsItemInsertion() const;
    bool supportsItemDeletion() const;
    bool supportsItemReordering() const;

    std::string description() const override;

    static void describe(pf::ClassDescription<QVFeatureItemCollection>& d);

protected:
    pf::Result<bool> readSpecialKey(const std::string& key, const pf::Value& value,
                                    QVFeatureReadContext& context) override;
    pf::Status didReadDictionary(QVFeatureReadContext& context) override;

    void setOwnershipForItems(const std::vector<QVFeatureItemPtr>& items);
    void clearOwnershipForItems(const std::vector<QVFeatureItemPtr>& items);
    // Stores a new array as one setting change of "items" and owns every item in it.
    void replaceItemsArray(std::vector<QVFeatureItemPtr> items);

private:
    std::vector<QVFeatureItemPtr> items_;
    QVFeatureItemPtr representativeItem_;
    std::shared_ptr<QVFeatureModelDataProvider> dataProvider_;
};

using QVFeatureItemCollectionPtr = std::shared_ptr<QVFeatureItemCollection>;
