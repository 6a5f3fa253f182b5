#pragma once

#include <cstddef>
#include <memory>

#include "MVKit/MVAssert.h"

class QVFeatureItem;

// A collection whose items the user may edit. Each operation is optional: a collection says which
// it implements, and the bars offer only those.
class QVEditableFeatureItemCollection {
public:
    virtual ~QVEditableFeatureItemCollection() = default;

    virtual bool implementsInsertItem() const { return false; }
    virtual bool implementsDeleteItem() const { return false; }
    virtual bool implementsMoveItem() const { return false; }

    virtual void insertItem(const std::shared_ptr<QVFeatureItem>&, std::size_t) { MVMethodNotImplemented(); }
    virtual void deleteItemAtIndex(std::size_t) { MVMethodNotImplemented(); }
    virtual void moveItemAtIndex(std::size_t, std::size_t) { MVMethodNotImplemented(); }
};
