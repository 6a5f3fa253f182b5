/*
 * Narrows what a preset group may contain and where it may be placed, checking the parent before
 * the base class stores it.
 */
#include "app/feature/collections/QVFeaturePresetCollection.h"

#include "MVKit/MVAssert.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"

bool QVFeaturePresetCollection::validateItemType(const QVFeatureItem& item) const {
    return item.isKindOfClass(QVFeaturePresetItem::staticClass());
}

void QVFeaturePresetCollection::setSuperitem(const std::shared_ptr<QVFeatureItemCollection>& superitem) {
    // Null passes, so a group can be detached from its category.
    MVParameterAssert(!superitem || superitem->isKindOfClass(QVFeaturePresetsCategory::staticClass()));
    QVFeatureItemCollection::setSuperitem(superitem);
}
