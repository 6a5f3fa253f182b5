#pragma once

#include "app/feature/items/QVFeatureActionItem.h"

// The action item that opens the colour picker for its target item. Not adjustable by dragging;
// its help topic is the colour picker's. `presentableColor` is the colour shown for it, set at run
// time from its target's colour value (nil until then).
class QVFeatureColorItem : public QVFeatureActionItem {
    PF_CLASS(QVFeatureColorItem, QVFeatureActionItem)
public:
    PF_PROPERTY(pf::Value, presentableColor, PresentableColor)

    QVFeatureColorItem() {
        setNonAdjustable(true);
        setHelpTopic(QVHelpTopic(QVHelpTopicColorPicker));
    }
};
