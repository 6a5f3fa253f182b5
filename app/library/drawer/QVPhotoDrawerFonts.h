#pragma once

#include "app/foundation/appearance/QVSplitScreenMode.h"
#include "platform/graphics/Font.h"

// Fonts of the photo grids, album cells and drawer bars, sized by the main screen's height and, on
// 1024-point screens, by the split-screen mode given (as the drawer metrics are).
pf::Font qv_photosSectionHeaderSelectedCountFont();
pf::Font qv_photosToolbarButtonFont();
pf::Font qv_albumTitleFontForSplitScreenMode(QVSplitScreenMode mode);
pf::Font qv_photoCountLabelFontForSplitScreenMode(QVSplitScreenMode mode);
pf::Font qv_photoDrawerTopBarFontForSplitScreenMode(QVSplitScreenMode mode);
pf::Font qv_photosSectionHeaderTitleFontForSplitScreenMode(QVSplitScreenMode mode);
pf::Font qv_noPhotosLabelFontForSplitScreenMode(QVSplitScreenMode mode);
