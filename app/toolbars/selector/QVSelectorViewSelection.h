#pragma once

#include <memory>
#include <optional>

#include "app/feature/items/QVFeatureItem.h"

namespace pf {
struct IndexPath;
}  // namespace pf
class QVFeatureDataSource;
class QVSelectorView;

// Which feature item a selector view has selected, and the conversions between feature items and
// index paths, through the selector's data source when that shows feature items
// (QVFeatureDataSource); without such a data source every answer is none.

// The first selected index path, none when nothing is selected.
std::optional<pf::IndexPath> qv_selectedItemIndexPath(const QVSelectorView& selector);
QVFeatureItemPtr qv_selectedItem(const QVSelectorView& selector);
// Identity, not equality: an equal but other object is not selected; none is selected exactly
// when no feature item is.
bool qv_isItemSelected(const QVSelectorView& selector, const QVFeatureItem* item);
QVFeatureItemPtr qv_itemAtIndexPath(const QVSelectorView& selector, std::optional<pf::IndexPath> path);
std::optional<pf::IndexPath> qv_indexPathForItem(const QVSelectorView& selector, const QVFeatureItemPtr& item);
std::shared_ptr<QVFeatureDataSource> qv_featureItemDataSource(const QVSelectorView& selector);
