/*
 * Gives the sizes of bars, items, icons and drawers, mostly by looking up the main screen's height
 * in a small table. The screen passed in is often ignored; where it counts, it supplies the
 * vertical size class or the orientation, while table lookups still measure the main screen.
 * Composite sizes are computed from the basic ones, above all qv_toolbarHeight, so a change there
 * moves tool items, presets, image items and the total toolbar height. The colour picker also
 * depends on the key window's split-screen mode. Nothing is cached, so callers ask again after a
 * rotation or resize.
 */
#include "app/foundation/appearance/QVScreenMetrics.h"

#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/appearance/QVSplitScreen.h"

namespace {

// Returns shared ownership; code that keeps a reference to the screen beyond one expression has to
// hold this pointer as well.
std::shared_ptr<pf::Screen> mainScreen() {
    return pf::Screen::mainScreen();
}

pf::Value size(double w, double h) {
    return pf::Value::fromStruct(pf::Size{w, h});
}

bool verticalCompact(const pf::Screen& screen) {
    return screen.verticalSizeClass() == pf::UserInterfaceSizeClass::Compact;
}

double floatByHeight(std::initializer_list<std::pair<int, pf::Value>> entries) {
    return qv_floatForHeight(*mainScreen(), qv_heightTable(entries));
}

pf::Size sizeByHeight(std::initializer_list<std::pair<int, pf::Value>> entries) {
    return qv_sizeForHeight(*mainScreen(), qv_heightTable(entries));
}

// Looks up the size for the key window's current split-screen mode. Without a key window the mode
// is Undefined, for which the tables in this file have no entry, so the result is then whatever
// qv_objectForSplitScreenMode gives for an unlisted mode.
pf::Value sizeBySplitScreenMode(std::initializer_list<std::pair<std::uint64_t, pf::Size>> entries) {
    pf::Dictionary table;
    for (const auto& [mode, s] : entries) table.set(qv_boxed(QVSplitScreenMode(mode)), pf::Value::fromStruct(s));
    auto window = qv_keyWindow();
    const QVSplitScreenMode mode = window ? qv_splitScreenMode(*window) : QVSplitScreenMode(QVSplitScreenModeUndefined);
    return qv_objectForSplitScreenMode(mode, table);
}

}  // namespace

double qv_topBarHeight(const pf::Screen&) {
    return 44;
}
double qv_valueSliderHeight(const pf::Screen&) {
    return 5;
}
double qv_toolbarSeparatorLineWidth(const pf::Screen&) {
    return 1;
}
double qv_toolbarSeparatorGapWidth(const pf::Screen&) {
    return 2;
}
pf::Size qv_stateBarButtonSize(const pf::Screen&) {
    return {44, 44};
}
double qv_stateBarButtonsSpacing(const pf::Screen&) {
    return 5;
}
double qv_keyboardToolbarHeight(const pf::Screen&) {
    return 40;
}

double qv_categoryBarHeight(const pf::Screen&) {
    return floatByHeight({{480, 25}, {568, 25}, {667, 28}, {736, 29}});
}

// The base of most composite sizes below; at 667 it is 94, from which a preset item gets its side
// of 93.
double qv_toolbarHeight(const pf::Screen&) {
    return floatByHeight({{480, 72}, {568, 72}, {667, 94}, {736, 110}});
}

double qv_itemHeightCompact(const pf::Screen&) {
    return floatByHeight({{480, 49}, {568, 49}, {667, 71}, {736, 75}});
}

double qv_cellTitleHeight(const pf::Screen&) {
    return floatByHeight({{480, 20}, {568, 20}, {667, 24}, {736, 25}});
}

double qv_drawerHandleHeight(const pf::Screen&) {
    return floatByHeight({{480, 14}, {568, 14}, {667, 22}, {736, 23}});
}

pf::Size qv_topBarItemSize(const pf::Screen&) {
    return sizeByHeight({{736, size(44, 44)}, {1024, size(59, 44)}});
}

pf::Size qv_toolbarIconSize(const pf::Screen&) {
    return sizeByHeight({{480, size(30, 30)}, {568, size(30, 30)}, {667, size(36, 36)}, {736, size(40, 40)}});
}

pf::Size qv_mainMenuIconSize(const pf::Screen&) {
    return sizeByHeight({{736, size(30, 30)}, {1024, size(33, 33)}});
}

double qv_mainMenuNarrowWidth(const pf::Screen&) {
    return floatByHeight({{736, 45}, {1024, 59}});
}

// Two screens are involved: the main one selects the row, the one passed in decides between 27 and
// 8 in the 1024 row.
double qv_mainMenuPadding(const pf::Screen& screen) {
    return floatByHeight({{667, 12}, {736, 16}, {1024, qv_isPortrait(screen) ? 27 : 8}});
}

// True at the same heights, 480 and 1024, at which qv_cameraToolbarBackgroundColor returns its
// translucent colour; keep both tables in step.
bool qv_cameraTranslucentToolbar(const pf::Screen&) {
    return qv_boolForHeight(*mainScreen(),
                            qv_heightTable({{480, true}, {568, false}, {667, false}, {736, false}, {1024, true}}));
}

bool qv_cameraHiddenCategoryBar(const pf::Screen&) {
    return qv_boolForHeight(*mainScreen(), qv_heightTable({{736, false}, {1024, true}}));
}

double qv_cameraToolbarButtonsSpacing(const pf::Screen&) {
    return floatByHeight({{480, 22}, {568, 22}, {667, 28}, {736, 28}});
}

double qv_cameraToolbarButtonsOffset(const pf::Screen&) {
    return floatByHeight({{480, 14}, {568, 14}, {667, 32}, {736, 34}, {1024, 58}});
}

double qv_alertViewWidth(const pf::Screen&) {
    return floatByHeight({{568, 270}, {667, 290}, {736, 330}});
}

double qv_colorPickerSliderHeight(const pf::Screen&) {
    return floatByHeight({{736, 7}, {1024, 9}});
}

// The split-screen size is worked out before the height is known, so the key window is consulted
// on every call, though only the 1024 row uses the result.
pf::Size qv_colorPickerDrawerSize(const pf::Screen&) {
    const pf::Value pad = sizeBySplitScreenMode({{QVSplitScreenModeFullScreen, {430, 397}},
                                                 {QVSplitScreenModePortrait60Percent, {438, 380}},
                                                 {QVSplitScreenModePortrait40Percent, {320, 279}},
                                                 {QVSplitScreenModeLandscape70Percent, {430, 374}},
                                                 {QVSplitScreenModeLandscape50Percent, {507, 429}},
                                                 {QVSplitScreenModeLandscape30Percent, {320, 279}}});
    return sizeByHeight(
        {{480, size(320, 281)}, {568, size(320, 369)}, {667, size(375, 443)}, {736, size(414, 495)}, {1024, pad}});
}

// Each width is 30 less than the drawer's in the matching row, for example 345 against 375 at 667
// and 477 against 507 at landscape 50 percent. Change both functions together to keep that margin.
pf::Size qv_colorPickerBoxSize(const pf::Screen&) {
    const pf::Value pad = sizeBySplitScreenMode({{QVSplitScreenModeFullScreen, {400, 300}},
                                                 {QVSplitScreenModePortrait60Percent, {408, 306}},
                                                 {QVSplitScreenModePortrait40Percent, {290, 205}},
                                                 {QVSplitScreenModeLandscape70Percent, {400, 300}},
                                                 {QVSplitScreenModeLandscape50Percent, {477, 355}},
                                                 {QVSplitScreenModeLandscape30Percent, {290, 205}}});
    return sizeByHeight(
        {{480, size(290, 215)}, {568, size(290, 290)}, {667, size(345, 345)}, {736, size(384, 384)}, {1024, pad}});
}

// Swaps the sides when the vertical size class is compact: {72, 94} becomes {94, 72}. Callers
// therefore always state the size in its portrait form.
pf::Size qv_traitSizeForPortraitSize(const pf::Screen& screen, pf::Size s) {
    return verticalCompact(screen) ? pf::Size{s.height, s.width} : s;
}

// Does not simply swap the sides: at 667 the regular size is 52 by 94, the compact one 94 by 71.
pf::Size qv_toolItemSize(const pf::Screen& screen) {
    if (verticalCompact(screen)) return {qv_toolbarHeight(screen), qv_itemHeightCompact(screen)};
    return {52, qv_toolbarHeight(screen)};
}

double qv_photosViewItemSize(const pf::Screen& screen) {
    if (verticalCompact(screen)) return floatByHeight({{480, 77}, {568, 80}, {667, 93}, {736, 105}});
    return floatByHeight({{480, 78.5}, {568, 78.5}, {667, 93}, {736, 102}, {1024, qv_isPortrait(screen) ? 152 : 145}});
}

double qv_mainMenuCellHeight(const pf::Screen& screen) {
    if (verticalCompact(screen)) return 52;
    return floatByHeight({{480, 52}, {568, 52}, {667, 59.5}, {736, 65}, {1024, qv_isPortrait(screen) ? 81 : 71}});
}

// Sums the toolbar, the category bar and one separator line: at 667 that is 94 + 28 + 1 = 123. The
// pointer is held in a local so that the reference stays valid across the three calls.
double qv_toolbarsHeight(const pf::Screen&) {
    const auto held = mainScreen();
    const pf::Screen& main = *held;
    return qv_toolbarHeight(main) + qv_categoryBarHeight(main) + qv_toolbarSeparatorLineWidth(main);
}

pf::Size qv_presetItemSize(const pf::Screen& screen) {
    const double side = qv_toolbarHeight(screen) - 1;
    return {side, side};
}

// Each level takes 2 + 1 - 1 = 2 off the width, and the height stays the same. At 667, level 0 is
// 93 wide and level 3 is 87. There is no lower bound, so the level has to stay small enough for a
// positive width.
pf::Size qv_largeImageItemSizeForToolbarAtLevel(const pf::Screen& screen, std::uint64_t level) {
    const double height = qv_toolbarHeight(screen);
    const double width =
        height - 1 -
        static_cast<double>(level) * (qv_toolbarSeparatorGapWidth(screen) + qv_toolbarSeparatorLineWidth(screen) - 1);
    return qv_traitSizeForPortraitSize(screen, {width, height});
}

pf::Size qv_smallImageItemSize(const pf::Screen& screen) {
    const double height = qv_toolbarHeight(screen);
    const double width = floatByHeight({{480, 57}, {568, 57}, {667, 72}, {736, 88}});
    return qv_traitSizeForPortraitSize(screen, {width, height});
}

double qv_cellDeletionViewHeight(const pf::Screen& screen) {
    return qv_cellTitleHeight(screen);
}

// The table value is divided by the scale, so the line covers the same number of device pixels
// whatever the scale: 1.4 at scale 2 gives 0.7. Below the retina threshold a fixed 1.1 is returned
// undivided.
double qv_toolbarIconLineWidth(const pf::Screen&) {
    const auto held = mainScreen();
    const pf::Screen& main = *held;
    if (!qv_isRetinaContentScaleFactor(main)) return 1.1;
    return floatByHeight({{480, 1.4}, {568, 1.4}, {667, 1.4}, {736, 2}, {1024, 1.6}}) / main.scale();
}

double qv_mainMenuIconLineWidth(const pf::Screen&) {
    const auto held = mainScreen();
    const pf::Screen& main = *held;
    if (!qv_isRetinaContentScaleFactor(main)) return 1.1;
    return floatByHeight({{736, 1.5}, {1024, 1.6}}) / main.scale();
}

// Scales of 2 and 3 pass; 1 does not, nor does exactly 1.5.
bool qv_isRetinaContentScaleFactor(const pf::Screen& screen) {
    return screen.scale() > 1.5;
}

// A square screen counts as portrait, and so never as landscape, which is defined as the opposite.
bool qv_isPortrait(const pf::Screen& screen) {
    const pf::Size s = screen.boundsSize();
    return s.height >= s.width;
}

bool qv_isLandscape(const pf::Screen& screen) {
    return !qv_isPortrait(screen);
}
