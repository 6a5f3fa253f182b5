#pragma once

#include "app/feature/collections/QVFeatureItemCollection.h"

// A group of presets inside a presets category: the neutral, the user's or the built-in presets.
// It takes only preset items, and only a presets category as its superitem.
class QVFeaturePresetCollection : public QVFeatureItemCollection {
    PF_CLASS(QVFeaturePresetCollection, QVFeatureItemCollection)
public:
    bool isUserCollection() const { return isUserCollection_; }
    void setIsUserCollection(bool user) { isUserCollection_ = user; }

    bool validateItemType(const QVFeatureItem& item) const override;
    // A superitem that is not a presets category fails a parameter assertion; clearing is allowed.
    void setSuperitem(const std::shared_ptr<QVFeatureItemCollection>& superitem) override;

private:
    bool isUserCollection_ = false;
};
