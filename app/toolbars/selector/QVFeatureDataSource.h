#pragma once

#include <memory>
#include <optional>

#include "app/feature/items/QVFeatureItem.h"
#include "platform/ui/containers/CollectionView.h"

// A selector's data source that shows feature items: the item at an index path and the index
// path of an item (none when it is not shown).
class QVFeatureDataSource : public pf::CollectionViewDataSource {
public:
    virtual QVFeatureItemPtr itemAtIndexPath(pf::IndexPath path) = 0;
    virtual std::optional<pf::IndexPath> indexPathForItem(const QVFeatureItemPtr& item) = 0;
};
