#include "platform/photos/PhotoFetchResultChangeDetails.h"

#include <string_view>
#include <unordered_map>

namespace pf {

namespace {

// Keys view the identifiers of the objects, which outlive the maps.
using IndexMap = std::unordered_map<std::string_view, std::size_t>;

// False when identifiers repeat (a hand-made result), which no step-by-step report can describe.
bool indexByIdentifier(const std::vector<std::shared_ptr<PhotoObject>>& objects, IndexMap& map) {
    map.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (!map.emplace(objects[i]->localIdentifier(), i).second) return false;
    return true;
}

}  // namespace

std::shared_ptr<PhotoFetchResultChangeDetails> PhotoFetchResultChangeDetails::reloadFromFetchResult(
    const std::shared_ptr<PhotoFetchResult>& before, const std::shared_ptr<PhotoFetchResult>& after) {
    auto d = std::make_shared<PhotoFetchResultChangeDetails>();
    d->before_ = before;
    d->after_ = after;
    d->incremental_ = false;
    return d;
}

std::shared_ptr<PhotoFetchResultChangeDetails> PhotoFetchResultChangeDetails::changeDetailsFromFetchResult(
    const std::shared_ptr<PhotoFetchResult>& before, const std::shared_ptr<PhotoFetchResult>& after) {
    const auto& oldObjects = before->objects();
    const auto& newObjects = after->objects();
    // Snapshots share the objects that did not change: the same object at the same place at
    // either end is untouched, and only the window between is compared by identifier. A change
    // of a few photos in a large library stays cheap.
    std::size_t head = 0, tail = 0;
    while (head < oldObjects.size() && head < newObjects.size() && oldObjects[head] == newObjects[head]) ++head;
    while (tail < oldObjects.size() - head && tail < newObjects.size() - head &&
           oldObjects[oldObjects.size() - 1 - tail] == newObjects[newObjects.size() - 1 - tail])
        ++tail;
    const std::vector<std::shared_ptr<PhotoObject>> B(oldObjects.begin() + static_cast<std::ptrdiff_t>(head),
                                                      oldObjects.end() - static_cast<std::ptrdiff_t>(tail));
    const std::vector<std::shared_ptr<PhotoObject>> A(newObjects.begin() + static_cast<std::ptrdiff_t>(head),
                                                      newObjects.end() - static_cast<std::ptrdiff_t>(tail));
    IndexMap inA, inB;
    if (!indexByIdentifier(A, inA) || !indexByIdentifier(B, inB)) return reloadFromFetchResult(before, after);

    auto d = std::make_shared<PhotoFetchResultChangeDetails>();
    d->before_ = before;
    d->after_ = after;
    std::vector<std::shared_ptr<PhotoObject>> kept;
    kept.reserve(B.size());
    for (std::size_t i = 0; i < B.size(); ++i) {
        if (inA.count(B[i]->localIdentifier())) {
            kept.push_back(B[i]);
        } else {
            d->removedIndexes_.add(head + i);
            d->removedObjects_.push_back(B[i]);
        }
    }
    // The window after removals and insertions: the kept objects in their old order around the
    // inserted ones, which already stand where they end up.
    std::vector<std::shared_ptr<PhotoObject>> list(A.size());
    std::size_t next = 0;
    for (std::size_t p = 0; p < A.size(); ++p) {
        if (!inB.count(A[p]->localIdentifier())) {
            d->insertedIndexes_.add(head + p);
            d->insertedObjects_.push_back(A[p]);
            list[p] = A[p];
            continue;
        }
        const auto& old = kept[next++];
        const auto& now = A[inA.at(old->localIdentifier())];
        if (old != now && !old->hasSameContent(*now)) {
            d->changedIndexes_.add(head + p);
            d->changedObjects_.push_back(now);
        }
        list[p] = now;
    }
    // Kept objects out of place are brought home by exchanges, fixing one position at a time.
    IndexMap position;
    position.reserve(list.size());
    for (std::size_t p = 0; p < list.size(); ++p) position[list[p]->localIdentifier()] = p;
    for (std::size_t p = 0; p < list.size(); ++p) {
        if (list[p]->localIdentifier() == A[p]->localIdentifier()) continue;
        const std::size_t q = position.at(A[p]->localIdentifier());
        std::swap(list[p], list[q]);
        position[list[q]->localIdentifier()] = q;
        position[list[p]->localIdentifier()] = p;
        d->moves_.emplace_back(head + p, head + q);
    }
    return d;
}

void PhotoFetchResultChangeDetails::enumerateMovesWithBlock(
    const std::function<void(std::size_t from, std::size_t to)>& block) const {
    for (const auto& [from, to] : moves_) block(from, to);
}

}  // namespace pf
