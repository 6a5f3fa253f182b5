#pragma once

#include <optional>
#include <string>

#include "app/feature/items/QVFeatureItem.h"

// An item whose selection acts on another item of the same collection, named by `actionItem`
// (without it, on the item selected before in the same bar).
class QVFeatureActionItem : public QVFeatureItem {
    PF_CLASS(QVFeatureActionItem, QVFeatureItem)
public:
    PF_READONLY_PROPERTY(std::optional<std::string>, actionItem, ActionItem)
};
