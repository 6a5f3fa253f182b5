#pragma once

#include "app/feature/collections/QVEditableFeatureItemCollection.h"
#include "app/feature/collections/QVFeaturePresetCollection.h"

// The user's own presets: the user may insert and delete them, not move them. Deleting removes
// the item at the index itself, never other presets that happen to be equal to it.
class QVFeatureUserPresetCollection : public QVFeaturePresetCollection, public QVEditableFeatureItemCollection {
    PF_CLASS(QVFeatureUserPresetCollection, QVFeaturePresetCollection)
public:
    QVFeatureUserPresetCollection() { setIsUserCollection(true); }

    bool implementsInsertItem() const override { return true; }
    bool implementsDeleteItem() const override { return true; }
    void insertItem(const std::shared_ptr<QVFeatureItem>& item, std::size_t index) override {
        insertItems({item}, pf::IndexSet(index));
    }
    void deleteItemAtIndex(std::size_t index) override { removeItemsAtIndices(pf::IndexSet(index)); }
    void replaceItemAtIndex(std::size_t index, const std::shared_ptr<QVFeatureItem>& item) {
        replaceItemsAtIndices(pf::IndexSet(index), {item});
    }
};
