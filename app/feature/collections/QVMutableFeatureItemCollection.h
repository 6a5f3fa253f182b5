/*
 * Declares a purely abstract interface, so that code which fills or edits a collection can work
 * without knowing its concrete class. Items and data providers are only passed as shared pointers,
 * for which forward declarations are enough.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/IndexSet.h"

class QVFeatureItem;
class QVFeatureModelDataProvider;

// The mutations through which data providers and screens change a collection's items.
class QVMutableFeatureItemCollection {
public:
    // Virtual so that deleting an implementing object through this interface runs its own
    // destructor.
    virtual ~QVMutableFeatureItemCollection() = default;
    virtual void setItems(std::vector<std::shared_ptr<QVFeatureItem>> items) = 0;
    virtual void addItem(const std::shared_ptr<QVFeatureItem>& item) = 0;
    virtual void removeItem(const std::shared_ptr<QVFeatureItem>& item) = 0;
    virtual void insertItems(const std::vector<std::shared_ptr<QVFeatureItem>>& items, const pf::IndexSet& indices) = 0;
    virtual void removeItemsAtIndices(const pf::IndexSet& indices) = 0;
    virtual void replaceItemsAtIndices(const pf::IndexSet& indices,
                                       const std::vector<std::shared_ptr<QVFeatureItem>>& items) = 0;
    virtual void setDataProvider(std::shared_ptr<QVFeatureModelDataProvider> dataProvider) = 0;
};
