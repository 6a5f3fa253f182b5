#pragma once

#include <memory>
#include <optional>

#include "app/feature/items/QVFeatureItem.h"

namespace pf {
class CollectionView;
struct IndexPath;
}  // namespace pf
class QVFeatureDataSource;

// Which feature item an item selector (a collection view) has selected, and the conversions
// between feature items and index paths, through the selector's data source when that shows
// feature items (QVFeatureDataSource); without such a data source every answer is none.

// The first selected index path, none when nothing is selected.
std::optional<pf::IndexPath> qv_selectedItemIndexPath(const pf::CollectionView& selector);
QVFeatureItemPtr qv_selectedItem(const pf::CollectionView& selector);
// Identity, not equality: an equal but other object is not selected; none is selected exactly
// when no feature item is.
bool qv_isItemSelected(const pf::CollectionView& selector, const QVFeatureItem* item);
QVFeatureItemPtr qv_itemAtIndexPath(const pf::CollectionView& selector, std::optional<pf::IndexPath> path);
std::optional<pf::IndexPath> qv_indexPathForItem(const pf::CollectionView& selector, const QVFeatureItemPtr& item);
std::shared_ptr<QVFeatureDataSource> qv_featureItemDataSource(const pf::CollectionView& selector);
