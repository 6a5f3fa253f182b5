/*
 * Builds one list of album entries out of several collections and keeps it current. The factory
 * checks its input, fills the joined list and the per-collection slices, and only then starts
 * observing. A later change arrives at processNotification with the position of its collection, is
 * shifted by the length of the slices before it, and is applied to the joined list through the
 * three change helpers. The slice is stored last, ready for the next offset.
 */
#include "app/library/collections/QVCompoundAssetCollection.h"

#include "MVKit/MVAssert.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"

void QVCompoundAssetCollection::describe(pf::ClassDescription<QVCompoundAssetCollection>& d) {
    d.property("name", &QVCompoundAssetCollection::name)
        .property("identifier", &QVCompoundAssetCollection::collectionIdentifier)
        .property("subcollections", &QVCompoundAssetCollection::subcollections)
        .property("assets", &QVCompoundAssetCollection::assets);
}

std::shared_ptr<QVCompoundAssetCollection> QVCompoundAssetCollection::collectionWithIdentifier(
    pf::Value identifier, const std::string& name, std::vector<std::shared_ptr<pf::Object>> assetCollections,
    bool flattenCollections) {
    // Runs before anything is built, since createProvidersFromAssetCollection dereferences each
    // collection and casts it by reference without a check of its own.
    for (const auto& assetCollection : assetCollections)
        if (!assetCollection || !dynamic_cast<const QVAssetCollection*>(assetCollection.get()))
            MVRaiseParameterAssertion("[assetCollection isKindOfClass:[NSObject class]]", __PRETTY_FUNCTION__, __FILE__,
                                      __LINE__, std::string());
    auto compound = std::make_shared<QVCompoundAssetCollection>();
    compound->identifier_ = std::move(identifier);
    compound->name_ = name;
    compound->assetCollections_ = std::move(assetCollections);
    compound->flattenCollections_ = flattenCollections;
    // Flattened, collections with 2 and 3 entries give a joined list of 5 and slices of 2 and 3.
    // Otherwise each collection adds exactly one entry, so entry i belongs to collection i.
    for (const auto& collection : compound->assetCollections_) {
        pf::Array entries = compound->createProvidersFromAssetCollection(collection);
        compound->subcollections_.insert(compound->subcollections_.end(), entries.begin(), entries.end());
        compound->splitSubcollections_.push_back(std::move(entries));
    }
    // Comes after the loop so that a notification finds its slice in place, and outside the
    // constructor because shared_from_this needs an owning shared_ptr.
    compound->observeAssetCollections();
    return compound;
}

pf::Array QVCompoundAssetCollection::createProvidersFromAssetCollection(
    const std::shared_ptr<pf::Object>& collection) const {
    if (flattenCollections_) return dynamic_cast<const QVAssetCollection&>(*collection).subcollections();
    return {pf::Value(QVBasicAssetCollectionProvider::providerWithAssetCollection(collection))};
}

void QVCompoundAssetCollection::observeAssetCollections() {
    // The compound owns its observations, so a strong capture in their handlers would keep it
    // alive through itself.
    std::weak_ptr<QVCompoundAssetCollection> weakSelf =
        std::static_pointer_cast<QVCompoundAssetCollection>(shared_from_this());
    for (std::size_t i = 0; i < assetCollections_.size(); ++i) {
        for (const char* key : {"assets", "subcollections"}) {
            // The handler remembers the collection by position, so assetCollections_ must keep its
            // order once observed. The key is a string literal and stays valid for as long as the
            // handler does.
            observations_.push_back(assetCollections_[i]->observe(key, pf::ObservingOptions::New,
                                                                  [weakSelf, i, key](const pf::KeyValueChange& change) {
                                                                      if (auto self = weakSelf.lock())
                                                                          self->processNotification(change, i, key);
                                                                  }));
        }
    }
}

std::size_t QVCompoundAssetCollection::offsetForSubcollectionIndex(std::size_t index) const {
    std::size_t offset = 0;
    // Adds the sizes of the slices before `index`: with sizes 2, 3 and 1, index 2 starts at 5 and
    // index 0 at 0. An index past the end gives the total.
    for (std::size_t i = 0; i < index && i < splitSubcollections_.size(); ++i) offset += splitSubcollections_[i].size();
    return offset;
}

pf::IndexSet QVCompoundAssetCollection::indexSetWithOffset(const pf::IndexSet& indexes, std::size_t offset) {
    pf::IndexSet shifted;
    // Indexes 0 and 2 with offset 5 become 5 and 7.
    for (std::size_t index : indexes) shifted.add(index + offset);
    return shifted;
}

void QVCompoundAssetCollection::processNotification(const pf::KeyValueChange& change, std::size_t index,
                                                    std::string_view key) {
    if (index >= assetCollections_.size()) return;
    if (!flattenCollections_) {
        if (index >= subcollections_.size()) return;
        auto provider = subcollections_[index].objectAs<QVBasicAssetCollectionProvider>();
        auto collection = provider ? provider->assetCollection() : assetCollections_[index];
        // The new provider wraps the same collection and equals the old one; the replacement is
        // made for its notification, which tells observers that the entry's thumbnail or count may
        // differ. A change under either key leads here, and the entry's position stays the same.
        replaceSubcollections(
            pf::IndexSet(index),
            pf::Array{pf::Value(QVBasicAssetCollectionProvider::providerWithAssetCollection(collection))});
        return;
    }
    // Flattened, only the joined collection's entries take part: its assets are no album entries.
    if (key != "subcollections") return;
    const std::size_t offset = offsetForSubcollectionIndex(index);
    const pf::IndexSet shifted = indexSetWithOffset(change.indexes, offset);
    // A working copy: its old length is still needed below, and the stored slice changes only at
    // the end.
    pf::Array slice = splitSubcollections_[index];
    const pf::Array newValues = change.newValue.isArray() ? change.newValue.array() : pf::Array{};
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Setting: {
            // A whole new array becomes up to two indexed changes. At offset 2, going from 3
            // entries to 2 removes 2 to 4 and then inserts at 2 and 3. Empty steps are skipped,
            // and a new value that is not an array counts as empty.
            if (!slice.empty()) removeSubcollections(pf::IndexSet::range(offset, slice.size()));
            if (!newValues.empty()) insertSubcollections(pf::IndexSet::range(offset, newValues.size()), newValues);
            slice = newValues;
            break;
        }
        case pf::KeyValueChange::Kind::Insertion: {
            insertSubcollections(shifted, newValues);
            std::size_t k = 0;
            // Indexes are positions in the finished list, so inserting in rising order lands each
            // value in place: X and Y at 0 and 2 turn A, B into X, A, B and then X, A, Y, B. An
            // index equal to the size appends.
            for (std::size_t at : change.indexes) {
                if (k >= newValues.size() || at > slice.size()) break;
                slice.insert(slice.begin() + static_cast<std::ptrdiff_t>(at), newValues[k++]);
            }
            break;
        }
        case pf::KeyValueChange::Kind::Removal: {
            removeSubcollections(shifted);
            const auto all = change.indexes.indexes();
            // Goes from the highest index down, so that an erasure does not move the entries still
            // to be erased: 0 and 2 out of A, B, C leave B.
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (*it < slice.size()) slice.erase(slice.begin() + static_cast<std::ptrdiff_t>(*it));
            break;
        }
        case pf::KeyValueChange::Kind::Replacement: {
            replaceSubcollections(shifted, newValues);
            std::size_t k = 0;
            for (std::size_t at : change.indexes)
                if (k < newValues.size() && at < slice.size()) slice[at] = newValues[k++];
            break;
        }
    }
    // Offsets of later collections are read from this size: once slice 0 grows from 2 to 3,
    // changes of collection 1 start at 3.
    splitSubcollections_[index] = std::move(slice);
}

void QVCompoundAssetCollection::insertSubcollections(const pf::IndexSet& indexes, const pf::Array& values) {
    // The indexes count in the joined list, not in a slice, and the key must match the one in
    // describe for observers to hear of the edit. The edit runs inside changeArray, as in the two
    // helpers below.
    changeArray("subcollections", pf::KeyValueChange::Kind::Insertion, indexes, [&] {
        std::size_t k = 0;
        for (std::size_t at : indexes) {
            if (k >= values.size() || at > subcollections_.size()) break;
            subcollections_.insert(subcollections_.begin() + static_cast<std::ptrdiff_t>(at), values[k++]);
        }
    });
}

void QVCompoundAssetCollection::removeSubcollections(const pf::IndexSet& indexes) {
    changeArray("subcollections", pf::KeyValueChange::Kind::Removal, indexes, [&] {
        const auto all = indexes.indexes();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (*it < subcollections_.size())
                subcollections_.erase(subcollections_.begin() + static_cast<std::ptrdiff_t>(*it));
    });
}

void QVCompoundAssetCollection::replaceSubcollections(const pf::IndexSet& indexes, const pf::Array& values) {
    changeArray("subcollections", pf::KeyValueChange::Kind::Replacement, indexes, [&] {
        std::size_t k = 0;
        // Values are used up in index order, and the list keeps its length, so no slice offset
        // moves.
        for (std::size_t at : indexes)
            if (k < values.size() && at < subcollections_.size()) subcollections_[at] = values[k++];
    });
}
