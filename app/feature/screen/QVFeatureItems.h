#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/feature/items/QVFeatureItem.h"
#include "platform/runtime/Observation.h"

namespace pf {
class Object;
}
class QVFeatureViewController;

// The toolbars' items on a feature screen: the selected item and category, what selecting,
// deselecting, toggling and long-pressing an item does (each one undo step), the item and
// category events with the handlers named after the items' keys, selection from code, value
// resets, and the visible collection as the toolbars show it.
//
// The screen owns it and stays the toolbars' delegate (it hands each call on here); the item
// hooks (itemSelected, categorySelected, the value reset's steps and so on) stay the screen's,
// for subclasses to override, and their base behaviour is here. Main thread only.
class QVFeatureItems {
public:
    explicit QVFeatureItems(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureItems(const QVFeatureItems&) = delete;
    QVFeatureItems& operator=(const QVFeatureItems&) = delete;

    const QVFeatureItemPtr& selectedItem() const { return selectedItem_; }
    void setSelectedItem(QVFeatureItemPtr item) { selectedItem_ = std::move(item); }
    const QVFeatureItemCollectionPtr& selectedCategory() const { return selectedCategory_; }
    void setSelectedCategory(QVFeatureItemCollectionPtr category);

    // The toolbars' delegate calls.
    void didSelectItem(const QVFeatureItemPtr& item);
    void didSelectCategory(const QVFeatureItemCollectionPtr& category);
    void willDeselectCategory(const QVFeatureItemCollectionPtr& category);
    void willDeselectItem(const QVFeatureItemPtr& item);
    void didLongPressItem(const QVFeatureItemPtr& item);
    void didTapToggleItem(const QVFeatureItemPtr& item);

    // The base item events: the handler named after the item, then the screen's reaction.
    void itemSelected(const QVFeatureItemPtr& item);
    void itemDeselected(const QVFeatureItemPtr& item);
    void itemToggled(const QVFeatureItemPtr& item);
    void itemReset(const QVFeatureItemPtr& item);
    void maskItemSelected(const QVFeatureItemPtr& item);

    void selectItem(const QVFeatureItemPtr& item);
    void deselectSelectedItem();
    void deselectItemInItemCollection(const QVFeatureItemCollectionPtr& collection);
    void listenForVisibleCollectionChanges();

    // The value reset and its base steps.
    void resetValueForItem(const QVFeatureItemPtr& item);
    void preValueResetForItem(const QVFeatureItemPtr& item);
    static void resetValueAtKeyPath(const std::string& keyPath, pf::Object& target);
    void postValueResetForItem(const QVFeatureItemPtr& item, const std::string& keyPath, pf::Object& target);

private:
    QVFeatureViewController& screen_;
    QVFeatureItemPtr selectedItem_;
    QVFeatureItemCollectionPtr selectedCategory_;
    pf::Observation visibleCollectionObservation_;
};
