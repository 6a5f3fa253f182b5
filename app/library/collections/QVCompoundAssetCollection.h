#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/library/collections/QVAssetCollection.h"
#include "platform/foundation/IndexSet.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Observation.h"

// Several collections joined into one list of album entries: one basic provider per joined
// collection, or (flattened) the joined collections' own entries one after the other. It follows
// the joined collections' "assets" and "subcollections" and reports what changes as indexed
// changes of its own "subcollections" (flattened, only their entries' changes matter: their
// assets are no album entries). It has no assets of its own.
//
// Flattened, `subcollections` is always the concatenation of `splitSubcollections` in order.
class QVCompoundAssetCollection : public pf::Object, public QVAssetCollection {
    PF_CLASS(QVCompoundAssetCollection, pf::Object)
public:
    QVCompoundAssetCollection() = default;
    // Each joined collection must be an object adopting QVAssetCollection (invalid argument).
    static std::shared_ptr<QVCompoundAssetCollection> collectionWithIdentifier(
        pf::Value identifier, const std::string& name, std::vector<std::shared_ptr<pf::Object>> assetCollections,
        bool flattenCollections);

    std::string name() const override { return name_; }
    pf::Value collectionIdentifier() const override { return identifier_; }
    pf::Array subcollections() const override { return subcollections_; }
    pf::Array assets() const override { return {}; }
    const std::vector<std::shared_ptr<pf::Object>>& assetCollections() const { return assetCollections_; }
    bool flattenCollections() const { return flattenCollections_; }
    const std::vector<pf::Array>& splitSubcollections() const { return splitSubcollections_; }

    // Where the entries of joined collection `index` start.
    std::size_t offsetForSubcollectionIndex(std::size_t index) const;
    static pf::IndexSet indexSetWithOffset(const pf::IndexSet& indexes, std::size_t offset);

    static void describe(pf::ClassDescription<QVCompoundAssetCollection>& d);

private:
    pf::Array createProvidersFromAssetCollection(const std::shared_ptr<pf::Object>& collection) const;
    void observeAssetCollections();
    void processNotification(const pf::KeyValueChange& change, std::size_t index, std::string_view key);
    void insertSubcollections(const pf::IndexSet& indexes, const pf::Array& values);
    void removeSubcollections(const pf::IndexSet& indexes);
    void replaceSubcollections(const pf::IndexSet& indexes, const pf::Array& values);

    pf::Value identifier_;
    std::string name_;
    std::vector<std::shared_ptr<pf::Object>> assetCollections_;
    bool flattenCollections_ = false;
    pf::Array subcollections_;
    std::vector<pf::Array> splitSubcollections_;
    std::vector<pf::Observation> observations_;
};
