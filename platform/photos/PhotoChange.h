#pragma once

#include <memory>

#include "platform/photos/PhotoFetchResultChangeDetails.h"
#include "platform/photos/PhotoLibraryState.h"

namespace pf {

class PhotoLibrary;

// One change of a library, as its observers receive it.
class PhotoChange : public Object {
public:
    PhotoChange(const PhotoLibrary* library, std::shared_ptr<const PhotoLibraryState> after, bool incremental)
        : library_(library), after_(std::move(after)), incremental_(incremental) {}

    // How the change touched a result fetched from the same library: none when it did not (same
    // objects with the same content, in the same order) or when the result comes from elsewhere.
    std::shared_ptr<PhotoFetchResultChangeDetails> changeDetailsForFetchResult(
        const std::shared_ptr<PhotoFetchResult>& fetchResult) const;

    const std::shared_ptr<const PhotoLibraryState>& stateAfterChanges() const { return after_; }

private:
    const PhotoLibrary* library_;
    std::shared_ptr<const PhotoLibraryState> after_;
    bool incremental_;
};

// Receives a library's changes on the library's own serial queue.
class PhotoLibraryChangeObserver {
public:
    virtual ~PhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const std::shared_ptr<PhotoChange>& change) = 0;
};

}  // namespace pf
