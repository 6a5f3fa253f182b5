/*
 * Reruns a result's own query on the state after the change and describes the difference, either
 * step by step or as a whole reload.
 */
#include "platform/photos/PhotoChange.h"

namespace pf {

std::shared_ptr<PhotoFetchResultChangeDetails> PhotoChange::changeDetailsForFetchResult(
    const std::shared_ptr<PhotoFetchResult>& fetchResult) const {
    if (!fetchResult || !fetchResult->isFrom(library_)) return nullptr;
    auto after = fetchResult->refetched(*after_);
    if (!after) return nullptr;
    const auto& a = after->objects();
    const auto& b = fetchResult->objects();
    bool same = a.size() == b.size();
    // Equal sizes keep both indexes in range, and the pointer test spares isEqual for objects both
    // states share.
    for (std::size_t i = 0; same && i < a.size(); ++i) same = a[i] == b[i] || a[i]->isEqual(*b[i]);
    if (same) return nullptr;
    if (!incremental_) return PhotoFetchResultChangeDetails::reloadFromFetchResult(fetchResult, after);
    return PhotoFetchResultChangeDetails::changeDetailsFromFetchResult(fetchResult, after);
}

}  // namespace pf
