#pragma once

#include "app/feature/collections/QVFeatureItemCollection.h"

// A collection of collections that the bars show as sections of one bar; its items are
// collections that are not multi-collections themselves, and their items count as its members
// for showing and disabling.
class QVFeatureItemMultiCollection : public QVFeatureItemCollection {
    PF_CLASS(QVFeatureItemMultiCollection, QVFeatureItemCollection)
public:
    bool validateItemType(const QVFeatureItem& item) const override;
    // The first item that a section finds, sections in order.
    QVFeatureItemPtr selectableItemWithValue(const pf::Value& value) const override;
};
