#pragma once

#include <cstdint>

#include "platform/graphics/Screen.h"
#include "platform/graphics/Size.h"

// The named interface metrics of the application's screens, in points. Callers pass the main
// screen (pf::Screen::mainScreen()). Metrics by screen height always measure the main screen;
// those that follow the vertical size class read the given screen's traits; qv_isPortrait reads
// its bounds. Tables are built afresh on every call, so a change of the device profile shows at
// once.

// Fixed metrics.
double qv_topBarHeight(const pf::Screen& screen);
double qv_valueSliderHeight(const pf::Screen& screen);
double qv_toolbarSeparatorLineWidth(const pf::Screen& screen);
double qv_toolbarSeparatorGapWidth(const pf::Screen& screen);
pf::Size qv_stateBarButtonSize(const pf::Screen& screen);
double qv_stateBarButtonsSpacing(const pf::Screen& screen);
double qv_keyboardToolbarHeight(const pf::Screen& screen);

// By screen height.
double qv_categoryBarHeight(const pf::Screen& screen);
double qv_toolbarHeight(const pf::Screen& screen);
double qv_itemHeightCompact(const pf::Screen& screen);
double qv_cellTitleHeight(const pf::Screen& screen);
double qv_drawerHandleHeight(const pf::Screen& screen);
pf::Size qv_topBarItemSize(const pf::Screen& screen);
pf::Size qv_toolbarIconSize(const pf::Screen& screen);
pf::Size qv_mainMenuIconSize(const pf::Screen& screen);
double qv_mainMenuNarrowWidth(const pf::Screen& screen);
double qv_mainMenuPadding(const pf::Screen& screen);
bool qv_cameraTranslucentToolbar(const pf::Screen& screen);
bool qv_cameraHiddenCategoryBar(const pf::Screen& screen);
double qv_cameraToolbarButtonsSpacing(const pf::Screen& screen);
double qv_cameraToolbarButtonsOffset(const pf::Screen& screen);
double qv_alertViewWidth(const pf::Screen& screen);
double qv_colorPickerSliderHeight(const pf::Screen& screen);
// At the 1024 key these follow the key window's split-screen mode.
pf::Size qv_colorPickerDrawerSize(const pf::Screen& screen);
pf::Size qv_colorPickerBoxSize(const pf::Screen& screen);

// By the vertical size class.
pf::Size qv_traitSizeForPortraitSize(const pf::Screen& screen, pf::Size size);
pf::Size qv_toolItemSize(const pf::Screen& screen);
double qv_photosViewItemSize(const pf::Screen& screen);
double qv_mainMenuCellHeight(const pf::Screen& screen);

// Derived.
double qv_toolbarsHeight(const pf::Screen& screen);
pf::Size qv_presetItemSize(const pf::Screen& screen);
pf::Size qv_largeImageItemSizeForToolbarAtLevel(const pf::Screen& screen, std::uint64_t level);
pf::Size qv_smallImageItemSize(const pf::Screen& screen);
double qv_cellDeletionViewHeight(const pf::Screen& screen);
double qv_toolbarIconLineWidth(const pf::Screen& screen);
double qv_mainMenuIconLineWidth(const pf::Screen& screen);

// Tests.
bool qv_isRetinaContentScaleFactor(const pf::Screen& screen);
bool qv_isPortrait(const pf::Screen& screen);
bool qv_isLandscape(const pf::Screen& screen);
