#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/containers/IndexPath.h"

namespace pf {

// What a collection layout's invalidation covers: everything (the layout is prepared anew, the
// default), or only the listed items and supplementary elements, which the layout updates in
// invalidateLayoutWithContext without preparing everything again. A layout whose headers follow
// the scroll position names only its headers, so that a scroll does not recompute every item.
class CollectionViewLayoutInvalidationContext {
public:
    static std::shared_ptr<CollectionViewLayoutInvalidationContext> make() {
        return std::make_shared<CollectionViewLayoutInvalidationContext>();
    }

    // True until elements are named.
    bool invalidateEverything() const { return everything_; }
    void setInvalidateEverything(bool everything) { everything_ = everything; }

    void invalidateItemsAtIndexPaths(const std::vector<IndexPath>& paths);
    void invalidateSupplementaryElementsOfKind(const std::string& kind, const std::vector<IndexPath>& paths);
    const std::vector<IndexPath>& invalidatedItemIndexPaths() const { return items_; }
    const std::map<std::string, std::vector<IndexPath>>& invalidatedSupplementaryIndexPaths() const {
        return supplementary_;
    }

private:
    bool everything_ = true;
    std::vector<IndexPath> items_;
    std::map<std::string, std::vector<IndexPath>> supplementary_;
};

}  // namespace pf
