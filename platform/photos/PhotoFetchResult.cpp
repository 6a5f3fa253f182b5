/*
 * Keeps the objects of a fetch together with the query that found them, so that the same fetch can
 * run on a later state. The library is held weakly, so a result does not keep it alive.
 */
#include "platform/photos/PhotoFetchResult.h"

namespace pf {

PhotoFetchResult::PhotoFetchResult(std::weak_ptr<const PhotoLibrary> library, Query query,
                                   std::vector<std::shared_ptr<PhotoObject>> objects)
    : library_(std::move(library)), query_(std::move(query)), objects_(std::move(objects)) {
    if (auto l = library_.lock()) libraryAddress_ = l.get();
}

std::shared_ptr<PhotoFetchResult> PhotoFetchResult::withObjects(std::vector<std::shared_ptr<PhotoObject>> objects) {
    // The null query marks a fixed result: refetched() tests it before calling and returns none.
    return std::make_shared<PhotoFetchResult>(std::weak_ptr<const PhotoLibrary>(), nullptr, std::move(objects));
}

std::shared_ptr<PhotoObject> PhotoFetchResult::objectAtIndex(std::size_t index) const {
    return index < objects_.size() ? objects_[index] : nullptr;
}

std::shared_ptr<PhotoObject> PhotoFetchResult::firstObject() const {
    return objects_.empty() ? nullptr : objects_.front();
}

std::shared_ptr<PhotoObject> PhotoFetchResult::lastObject() const {
    return objects_.empty() ? nullptr : objects_.back();
}

std::size_t PhotoFetchResult::indexOfObject(const PhotoObject& object) const {
    // A linear search; with repeated identifiers the first position wins.
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->localIdentifier() == object.localIdentifier()) return i;
    return npos;
}

std::shared_ptr<PhotoFetchResult> PhotoFetchResult::refetched(const PhotoLibraryState& state) const {
    if (!query_) return nullptr;
    return std::make_shared<PhotoFetchResult>(library_, query_, query_(state));
}

bool PhotoFetchResult::isFrom(const PhotoLibrary* library) const {
    // The address alone is not enough: after a library is destroyed, another may be created at the
    // same address.
    return library && libraryAddress_ == library && !library_.expired();
}

}  // namespace pf
