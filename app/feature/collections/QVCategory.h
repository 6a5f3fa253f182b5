#pragma once

#include "MVKit/MVEnum.h"

// The menu category of a feature; it groups the features pane and picks the colours every screen
// of the feature is tinted with. Main is the main screen's own model and the screens that belong
// to no feature. Written by field name in feature models and the features pane model.
MV_ENUM(QVCategory, QVCategoryMain, QVCategoryCanvas, QVCategoryImage, QVCategoryFilters, QVCategoryTools,
        QVCategoryArtistic, QVCategoryBrushes, QVCategoryText, QVCategoryFinalize);
