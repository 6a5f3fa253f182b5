/*
 * Decides whether two collections have the same content, and makes lists under fresh identifiers.
 * Each override checks the other object's type, lets PhotoCollection compare the titles and then
 * adds its own fields; identifiers are not compared at these levels.
 */
#include "platform/photos/PhotoCollection.h"

#include "platform/foundation/Uuid.h"

namespace pf {

bool PhotoCollection::hasSameContent(const PhotoObject& other) const {
    const auto* o = dynamic_cast<const PhotoCollection*>(&other);
    return o && o->localizedTitle_ == localizedTitle_;
}

bool PhotoAssetCollection::hasSameContent(const PhotoObject& other) const {
    const auto* o = dynamic_cast<const PhotoAssetCollection*>(&other);
    return o && PhotoCollection::hasSameContent(other) && o->type_ == type_ && o->subtype_ == subtype_;
}

std::string PhotoAssetCollection::description() const {
    return "<PhotoAssetCollection " + localIdentifier() + " \"" + localizedTitle() + "\" type " +
           std::to_string(static_cast<std::int64_t>(type_)) + " subtype " +
           std::to_string(static_cast<std::int64_t>(subtype_)) + ">";
}

std::shared_ptr<PhotoCollectionList> PhotoCollectionList::transientCollectionListWithCollections(
    std::vector<std::shared_ptr<PhotoCollection>> collections, std::string title) {
    // The new Uuid keeps two transient lists apart even when title and collections match.
    return std::make_shared<PhotoCollectionList>(Uuid().string() + "/L0/040", std::move(title), std::move(collections));
}

bool PhotoCollectionList::hasSameContent(const PhotoObject& other) const {
    const auto* o = dynamic_cast<const PhotoCollectionList*>(&other);
    // Equal sizes are settled here because the loop below indexes both vectors with one counter,
    // pairing members by position.
    if (!o || !PhotoCollection::hasSameContent(other) || o->collections_.size() != collections_.size()) return false;
    for (std::size_t i = 0; i < collections_.size(); ++i)
        if (!collections_[i]->isEqual(*o->collections_[i])) return false;
    return true;
}

}  // namespace pf
