#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/IndexSet.h"
#include "platform/photos/PhotoFetchResult.h"

namespace pf {

// How a fetch result changed, in the form a list showing it applies step by step:
//   1. remove the objects at `removedIndexes` (indexes in the result before the change);
//   2. insert `insertedObjects` at `insertedIndexes` (indexes in the result after the change);
//   3. replace the objects at `changedIndexes` with `changedObjects`;
//   4. exchange the two objects of each move, in the order given.
// After these steps the list equals `fetchResultAfterChanges`. The changed indexes are positions
// after step 2 (they equal the final positions whenever there are no moves). When
// `hasIncrementalChanges` is false the change is not described step by step (the library was
// reloaded as a whole): reload from `fetchResultAfterChanges`.
class PhotoFetchResultChangeDetails : public Object {
public:
    // Compares two results of one fetch, by identifiers and content.
    static std::shared_ptr<PhotoFetchResultChangeDetails> changeDetailsFromFetchResult(
        const std::shared_ptr<PhotoFetchResult>& before, const std::shared_ptr<PhotoFetchResult>& after);
    // A change reported as a whole.
    static std::shared_ptr<PhotoFetchResultChangeDetails> reloadFromFetchResult(
        const std::shared_ptr<PhotoFetchResult>& before, const std::shared_ptr<PhotoFetchResult>& after);

    const std::shared_ptr<PhotoFetchResult>& fetchResultBeforeChanges() const { return before_; }
    const std::shared_ptr<PhotoFetchResult>& fetchResultAfterChanges() const { return after_; }
    bool hasIncrementalChanges() const { return incremental_; }
    const IndexSet& removedIndexes() const { return removedIndexes_; }
    const std::vector<std::shared_ptr<PhotoObject>>& removedObjects() const { return removedObjects_; }
    const IndexSet& insertedIndexes() const { return insertedIndexes_; }
    const std::vector<std::shared_ptr<PhotoObject>>& insertedObjects() const { return insertedObjects_; }
    const IndexSet& changedIndexes() const { return changedIndexes_; }
    const std::vector<std::shared_ptr<PhotoObject>>& changedObjects() const { return changedObjects_; }
    bool hasMoves() const { return !moves_.empty(); }
    void enumerateMovesWithBlock(const std::function<void(std::size_t from, std::size_t to)>& block) const;
    const std::vector<std::pair<std::size_t, std::size_t>>& moves() const { return moves_; }

private:
    std::shared_ptr<PhotoFetchResult> before_, after_;
    bool incremental_ = true;
    IndexSet removedIndexes_, insertedIndexes_, changedIndexes_;
    std::vector<std::shared_ptr<PhotoObject>> removedObjects_, insertedObjects_, changedObjects_;
    std::vector<std::pair<std::size_t, std::size_t>> moves_;
};

}  // namespace pf
