#pragma once

#include "app/feature/items/QVFeatureSelectableItem.h"

// A selectable item that a tap toggles; a tap on it does not deselect it unless the file allows.
class QVFeatureToggleItem : public QVFeatureSelectableItem {
    PF_CLASS(QVFeatureToggleItem, QVFeatureSelectableItem)
public:
    QVFeatureToggleItem() { setAllowsDeselection(false); }
};
