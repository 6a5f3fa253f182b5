/*
 * Turns tables of point sizes into fonts: each function that takes a mode lists sizes by screen
 * height, and the row for the main screen sets the size of a light or light italic font. The 1024
 * row is itself chosen from a smaller table by split-screen mode, before the height lookup runs.
 * The first two functions use a fixed size and consult neither table.
 */
#include "app/library/drawer/QVPhotoDrawerFonts.h"

#include <initializer_list>
#include <utility>

#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "platform/graphics/Screen.h"

namespace {
using FontMode = QVSplitScreenMode;

// Reduces the sizes per mode to the one value that fills a height row. A mode that is not listed
// is left to the closest-ratio lookup, so a table need not name every mode.
pf::Value photoDrawerFontModeEntry(QVSplitScreenMode mode, std::initializer_list<std::pair<FontMode, double>> entries) {
    pf::Dictionary table;
    for (const auto& entry : entries) table.set(qv_boxed(entry.first), pf::Value(entry.second));
    return qv_objectForKeyWithWidthRatioClosestToMode(table, mode);
}

// The rows hold pf::Value so that plain sizes and mode results can share one list. The table is
// rebuilt and the main screen read on each call; nothing is cached.
double photoDrawerFontSize(std::initializer_list<std::pair<int, pf::Value>> entries) {
    return qv_floatForHeight(*pf::Screen::mainScreen(), qv_heightTable(entries));
}
}  // namespace

pf::Font qv_photosSectionHeaderSelectedCountFont() {
    return qv_lightItalicFontWithSize(12);
}

pf::Font qv_photosToolbarButtonFont() {
    return qv_lightFontWithSize(12);
}

// On a 1024 screen full screen gives 20 and the 70 percent landscape split gives 18; on a 736
// screen the size is 17 and the mode has no effect.
pf::Font qv_albumTitleFontForSplitScreenMode(QVSplitScreenMode mode) {
    return qv_lightItalicFontWithSize(photoDrawerFontSize(
        {{736, pf::Value(17)},
         {1024, photoDrawerFontModeEntry(mode, {{FontMode(QVSplitScreenModeFullScreen), 20},
                                                {FontMode(QVSplitScreenModeLandscape70Percent), 18}})},
         {1366, pf::Value(25)}}));
}

pf::Font qv_photoCountLabelFontForSplitScreenMode(QVSplitScreenMode mode) {
    return qv_lightItalicFontWithSize(photoDrawerFontSize(
        {{667, pf::Value(13)},
         {736, pf::Value(14)},
         {1024, photoDrawerFontModeEntry(mode, {{FontMode(QVSplitScreenModeFullScreen), 15},
                                                {FontMode(QVSplitScreenModeLandscape70Percent), 13}})},
         {1366, pf::Value(18)}}));
}

// Full screen has no entry in the 1024 row, so the closest-ratio lookup must settle on one of the
// two listed splits, 17 or 15.
pf::Font qv_photoDrawerTopBarFontForSplitScreenMode(QVSplitScreenMode mode) {
    return qv_lightFontWithSize(photoDrawerFontSize(
        {{480, pf::Value(15)},
         {568, pf::Value(15)},
         {667, pf::Value(16)},
         {736, pf::Value(17)},
         {1024, photoDrawerFontModeEntry(mode, {{FontMode(QVSplitScreenModeLandscape70Percent), 17},
                                                {FontMode(QVSplitScreenModePortrait60Percent), 15}})},
         {1366, pf::Value(17)}}));
}

// The table ends at 1024, so the size on a taller screen depends on how qv_floatForHeight treats a
// height without a row.
pf::Font qv_photosSectionHeaderTitleFontForSplitScreenMode(QVSplitScreenMode mode) {
    return qv_lightFontWithSize(photoDrawerFontSize(
        {{667, pf::Value(13)},
         {736, pf::Value(14)},
         {1024, photoDrawerFontModeEntry(mode, {{FontMode(QVSplitScreenModeFullScreen), 15},
                                                {FontMode(QVSplitScreenModeLandscape70Percent), 15},
                                                {FontMode(QVSplitScreenModePortrait60Percent), 13}})}}));
}

// Holds the same sizes as the album title's table but is separate from it, so a change to one does
// not carry over to the other.
pf::Font qv_noPhotosLabelFontForSplitScreenMode(QVSplitScreenMode mode) {
    return qv_lightItalicFontWithSize(photoDrawerFontSize(
        {{736, pf::Value(17)},
         {1024, photoDrawerFontModeEntry(mode, {{FontMode(QVSplitScreenModeFullScreen), 20},
                                                {FontMode(QVSplitScreenModeLandscape70Percent), 18}})},
         {1366, pf::Value(25)}}));
}
