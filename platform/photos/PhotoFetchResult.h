#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/photos/PhotoObject.h"

namespace pf {

class PhotoLibrary;
struct PhotoLibraryState;

// The ordered objects a fetch found, fixed at the time of the fetch. A change report gives the
// same fetch run again on the changed library (PhotoChange::changeDetailsForFetchResult).
class PhotoFetchResult : public Object {
public:
    using Query = std::function<std::vector<std::shared_ptr<PhotoObject>>(const PhotoLibraryState&)>;

    PhotoFetchResult(std::weak_ptr<const PhotoLibrary> library, Query query,
                     std::vector<std::shared_ptr<PhotoObject>> objects);
    // A result of fixed objects that no change touches.
    static std::shared_ptr<PhotoFetchResult> withObjects(std::vector<std::shared_ptr<PhotoObject>> objects);

    std::size_t count() const { return objects_.size(); }
    bool empty() const { return objects_.empty(); }
    // Out of range: none.
    std::shared_ptr<PhotoObject> objectAtIndex(std::size_t index) const;
    std::shared_ptr<PhotoObject> firstObject() const;
    std::shared_ptr<PhotoObject> lastObject() const;
    // Index of the object with that identifier, or npos.
    std::size_t indexOfObject(const PhotoObject& object) const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    const std::vector<std::shared_ptr<PhotoObject>>& objects() const { return objects_; }
    template <class T>
    std::vector<std::shared_ptr<T>> objectsOfType() const {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& o : objects_)
            if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
        return out;
    }

    // The same fetch on another snapshot of the library (none for a fixed result).
    std::shared_ptr<PhotoFetchResult> refetched(const PhotoLibraryState& state) const;
    bool isFrom(const PhotoLibrary* library) const;

private:
    std::weak_ptr<const PhotoLibrary> library_;
    const PhotoLibrary* libraryAddress_ = nullptr;
    Query query_;
    std::vector<std::shared_ptr<PhotoObject>> objects_;
};

}  // namespace pf
