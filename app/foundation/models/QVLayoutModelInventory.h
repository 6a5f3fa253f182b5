#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/Model.h"

// The role of whatever picks a layout model for a view size.
class QVLayoutModelProvider {
public:
    virtual ~QVLayoutModelProvider() = default;
    virtual std::shared_ptr<pf::Model> layoutModelForViewSize(pf::Size size) const = 0;
};

// One set of layout values per reference view size; asked for a size, it builds a model from the
// set whose reference size is closest. The sets are property dictionaries (property names as
// keys, no JSON processing) under boxed sizes.
class QVLayoutModelInventory : public QVLayoutModelProvider {
public:
    // Checks the class (a model class) and the keys (boxed sizes); the values are read on use.
    static void validateInventoryDictionary(const pf::Dictionary* dictionary, const pf::Class& modelClass);
    QVLayoutModelInventory(const pf::Dictionary& dictionary, const pf::Class& modelClass);

    const pf::Class& modelClass() const { return modelClass_; }
    const pf::Dictionary& inventory() const { return inventory_; }
    // A new model on every call; none for an empty inventory.
    std::shared_ptr<pf::Model> layoutModelForViewSize(pf::Size size) const override;

private:
    const pf::Class& modelClass_;
    pf::Dictionary inventory_;
};
