/*
 * Limits nesting to one level of sections and looks values up through those sections, since the
 * inherited lookup sees only direct items.
 */
#include "app/feature/collections/QVFeatureItemMultiCollection.h"

bool QVFeatureItemMultiCollection::validateItemType(const QVFeatureItem& item) const {
    return item.isKindOfClass(QVFeatureItemCollection::staticClass()) &&
           !item.isKindOfClass(QVFeatureItemMultiCollection::staticClass());
}

QVFeatureItemPtr QVFeatureItemMultiCollection::selectableItemWithValue(const pf::Value& value) const {
    // Sections are tried in order, so a value present in two of them yields the earlier section's
    // item.
    for (const auto& item : items())
        if (auto section = std::dynamic_pointer_cast<QVFeatureItemCollection>(item))
            if (auto found = section->selectableItemWithValue(value)) return found;
    return nullptr;
}
