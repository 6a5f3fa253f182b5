#pragma once

#include "app/feature/items/QVFeaturePresetItem.h"

// The volatile base item "New", first in the user collection while no preset is active; selecting
// it turns the processor's current state into a stored user preset. It cannot be edited.
class QVFeatureNewPresetItem : public QVFeaturePresetItem {
    PF_CLASS(QVFeatureNewPresetItem, QVFeaturePresetItem)
public:
    QVFeatureNewPresetItem() {
        setIsBaseForNewPresets(true);
        setIsVolatile(true);
    }
    static std::shared_ptr<QVFeatureNewPresetItem> itemWithInputModel(pf::Dictionary inputModel) {
        auto item = std::make_shared<QVFeatureNewPresetItem>();
        item->setKey("New");
        item->setTitle(std::string());
        item->setLocalizedTitle(std::string());
        item->setInputModel(std::move(inputModel));
        item->setIntensity(1.0);
        return item;
    }
    bool isEditable() const override { return false; }
};
