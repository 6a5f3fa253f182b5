#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/feature/items/QVFeatureItem.h"
#include "app/toolbars/selector/QVSelectorView.h"

class QVFeatureItemCollection;

// A selector data source whose items are feature items: besides what the selector asks, it maps
// index paths to items and back, walks the items it shows, and lets its owner hide and show the
// section of one item collection.
class QVFeatureDataSource : public QVSelectorViewDataSource {
public:
    using ItemBlock = std::function<void(pf::IndexPath path, const QVFeatureItemPtr& item, bool& stop)>;

    virtual QVFeatureItemPtr itemAtIndexPath(pf::IndexPath path) = 0;
    // None when the item is not shown.
    virtual std::optional<pf::IndexPath> indexPathForItem(const QVFeatureItemPtr& item) = 0;
    // Every shown item in order, until the block sets the stop flag.
    virtual void enumerateItemsWithBlock(const ItemBlock& block) = 0;
    virtual void hideItemCollectionSection(const std::shared_ptr<QVFeatureItemCollection>& collection) = 0;
    virtual void showItemCollectionSection(const std::shared_ptr<QVFeatureItemCollection>& collection) = 0;
};
