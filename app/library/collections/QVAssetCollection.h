#pragma once

#include <string>

#include "platform/foundation/Value.h"

// A named list of assets and of further album entries (asset collection providers). An
// implementer is a pf::Object whose "assets" and "subcollections" keys are observable; they change
// by replacing the whole array or by indexed insertion, removal and replacement, each indexed
// change carrying its indexes and (for insertions and replacements) the new objects in order.
class QVAssetCollection {
public:
    virtual ~QVAssetCollection() = default;
    virtual std::string name() const = 0;
    virtual pf::Value collectionIdentifier() const = 0;
    // Objects that adopt QVAssetCollectionProvider.
    virtual pf::Array subcollections() const = 0;
    // Objects that adopt QVAsset.
    virtual pf::Array assets() const = 0;
};
