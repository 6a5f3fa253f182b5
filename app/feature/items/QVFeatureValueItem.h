#pragma once

#include <optional>
#include <string>

#include "app/feature/items/QVFeatureItem.h"

// An item that stands for a value adjusted on the canvas; its help topic is Tool unless the file
// says otherwise.
class QVFeatureValueItem : public QVFeatureItem {
    PF_CLASS(QVFeatureValueItem, QVFeatureItem)
public:
    PF_READONLY_PROPERTY(std::optional<std::string>, gradientImageName, GradientImageName)

    QVFeatureValueItem() { setHelpTopic(QVHelpTopic(QVHelpTopicTool)); }
};
