#pragma once

#include "app/feature/collections/QVFeatureItemCollection.h"

// A collection whose selection turns a screen's brush controls on, and whose deselection turns
// them off.
class QVFeatureBrushControlItemCollection : public QVFeatureItemCollection {
    PF_CLASS(QVFeatureBrushControlItemCollection, QVFeatureItemCollection)
};
