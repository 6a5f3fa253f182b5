/*
 * Each lookup builds on the one before: the view gives the selected path, its data source gives
 * the item at that path, and a gap at any step (nothing selected, no path, no feature data source)
 * becomes an empty result that the next step passes on.
 */
#include "app/toolbars/selector/QVSelectorViewSelection.h"

#include "app/toolbars/selector/QVFeatureDataSource.h"
#include "app/toolbars/selector/QVSelectorView.h"

std::optional<pf::IndexPath> qv_selectedItemIndexPath(const QVSelectorView& selector) {
    const std::vector<pf::IndexPath> selected = selector.indexPathsForSelectedItems();
    if (selected.empty()) return std::nullopt;
    return selected.front();
}

QVFeatureItemPtr qv_selectedItem(const QVSelectorView& selector) {
    return qv_itemAtIndexPath(selector, qv_selectedItemIndexPath(selector));
}

bool qv_isItemSelected(const QVSelectorView& selector, const QVFeatureItem* item) {
    return qv_selectedItem(selector).get() == item;
}

QVFeatureItemPtr qv_itemAtIndexPath(const QVSelectorView& selector, std::optional<pf::IndexPath> path) {
    if (!path) return nullptr;
    auto dataSource = qv_featureItemDataSource(selector);
    return dataSource ? dataSource->itemAtIndexPath(*path) : nullptr;
}

std::optional<pf::IndexPath> qv_indexPathForItem(const QVSelectorView& selector, const QVFeatureItemPtr& item) {
    if (!item) return std::nullopt;
    auto dataSource = qv_featureItemDataSource(selector);
    return dataSource ? dataSource->indexPathForItem(item) : std::nullopt;
}

std::shared_ptr<QVFeatureDataSource> qv_featureItemDataSource(const QVSelectorView& selector) {
    // The cast gives null both for a selector without a data source and for one whose source has
    // another type, so callers test the result before using it.
    return std::dynamic_pointer_cast<QVFeatureDataSource>(selector.dataSource());
}
