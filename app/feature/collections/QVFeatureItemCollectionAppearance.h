#pragma once

#include "MVKit/MVEnum.h"

// How the bars show a collection: option cells (the default), large image cells with or without
// titles, preset cells, or the photo drawer's layout.
MV_ENUM(QVFeatureItemCollectionAppearance, QVFeatureItemCollectionAppearanceTools,
        QVFeatureItemCollectionAppearanceLargeImages, QVFeatureItemCollectionAppearanceLargeImagesWithoutLabel,
        QVFeatureItemCollectionAppearancePresets, QVFeatureItemCollectionAppearanceDrawer);
