/*
 * Collects the elements a partial invalidation names: the first call, even with an empty list,
 * ends the covering of everything, and later calls append without removing duplicates.
 */
#include "platform/ui/containers/CollectionViewLayoutInvalidationContext.h"

namespace pf {

void CollectionViewLayoutInvalidationContext::invalidateItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    everything_ = false;
    items_.insert(items_.end(), paths.begin(), paths.end());
}

void CollectionViewLayoutInvalidationContext::invalidateSupplementaryElementsOfKind(
    const std::string& kind, const std::vector<IndexPath>& paths) {
    everything_ = false;
    auto& list = supplementary_[kind];
    list.insert(list.end(), paths.begin(), paths.end());
}

}  // namespace pf
