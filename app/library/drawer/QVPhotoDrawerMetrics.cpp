/*
 * Looks up layout numbers for the photo grids, album cells and drawer bars in small tables written
 * inline in the functions. A function builds a table keyed by portrait screen height, and the
 * lookup takes the entry nearest the given screen's height. Where a 1024-point screen needs a
 * value per split-screen mode, a second table keyed by mode is resolved first and its result
 * stands as the 1024 entry. The functions keep no state, so callers ask again when the mode or
 * orientation changes.
 */
#include "app/library/drawer/QVPhotoDrawerMetrics.h"

#include <initializer_list>
#include <utility>

#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/TraitCollection.h"

namespace {
using PhotoDrawerMode = QVSplitScreenMode;

// The value of a mode-keyed table for the mode, to stand as the 1024-point entry.
pf::Value qv_photoDrawerModeEntry(QVSplitScreenMode mode,
                                  std::initializer_list<std::pair<QVSplitScreenMode, double>> entries) {
    // Resolved while the height table is still being built, so this lookup runs on phone-sized
    // screens too, where its result is then not picked.
    pf::Dictionary table;
    for (const auto& entry : entries) table.set(qv_boxed(entry.first), pf::Value(entry.second));
    return qv_objectForKeyWithWidthRatioClosestToMode(table, mode);
}

// Common route for the plain numbers: box the height table, then pick by the screen's height.
// Tables need no entry per screen: with keys 736, 1024 and 1366, a 667-point screen takes the 736
// value.
double photoDrawerFloat(const pf::Screen& screen, std::initializer_list<std::pair<int, pf::Value>> entries) {
    return qv_floatForHeight(screen, qv_heightTable(entries));
}
}  // namespace

// Screens taller than 736 fall to the last entry, so a 1024-point screen also gets 87 by 87. The
// drawer controller leaves a strip of one item plus one point free beside the drawer, so a change
// here moves the drawer's edge as well.
pf::Size qv_photoDrawerItemSize(const pf::Screen& screen) {
    return qv_sizeForHeight(screen, qv_heightTable({{480, pf::Value::fromStruct(pf::Size{58, 58})},
                                                    {568, pf::Value::fromStruct(pf::Size{58, 58})},
                                                    {667, pf::Value::fromStruct(pf::Size{72, 72})},
                                                    {736, pf::Value::fromStruct(pf::Size{87, 87})}}));
}

// Tied to the category bar's height, so the two change together.
double qv_photoDrawerSectionHeaderHeight(const pf::Screen& screen) {
    return qv_categoryBarHeight(screen);
}

// A 1024-point screen gives 21 in full screen and 18 at 70 percent; a mode that is not listed
// takes the entry with the closest width ratio. The 1366 entry ignores the mode.
double qv_albumLabelHorizontalOffsetForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode) {
    return photoDrawerFloat(
        screen, {{736, pf::Value(13)},
                 {1024, qv_photoDrawerModeEntry(mode, {{PhotoDrawerMode(QVSplitScreenModeFullScreen), 21},
                                                       {PhotoDrawerMode(QVSplitScreenModeLandscape70Percent), 18}})},
                 {1366, pf::Value(36)}});
}

double qv_albumLabelVerticalOffsetForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode) {
    return photoDrawerFloat(
        screen, {{736, pf::Value(2)},
                 {1024, qv_photoDrawerModeEntry(mode, {{PhotoDrawerMode(QVSplitScreenModeFullScreen), 6},
                                                       {PhotoDrawerMode(QVSplitScreenModeLandscape50Percent), 5},
                                                       {PhotoDrawerMode(QVSplitScreenModePortrait60Percent), 4}})},
                 {1366, pf::Value(16)}});
}

// Not monotonic in height: 17 on phones, 18 in full screen at 1024, then down to 12 at 1366.
double qv_albumItemCountVerticalOffsetForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode) {
    return photoDrawerFloat(
        screen, {{736, pf::Value(17)},
                 {1024, qv_photoDrawerModeEntry(mode, {{PhotoDrawerMode(QVSplitScreenModeFullScreen), 18},
                                                       {PhotoDrawerMode(QVSplitScreenModeLandscape70Percent), 17}})},
                 {1366, pf::Value(12)}});
}

double qv_cellSpacingForTraitCollection(const pf::Screen& screen, const pf::TraitCollection& traits,
                                        QVSplitScreenMode mode) {
    double spacing = 0;
    // One of the two callbacks runs before this call returns and writes the local through its
    // reference capture; the 0 above is just a starting value.
    qv_verticalRegular(
        traits,
        [&] {
            // Depends on the screen's orientation, not on the traits: 2 in portrait, 1.5 in
            // landscape. It serves both the full-screen 1024 entry and the 1366 entry.
            const double padFull = qv_isPortrait(screen) ? 2 : 1.5;
            spacing = photoDrawerFloat(
                screen,
                {{480, pf::Value(2)},
                 {568, pf::Value(2)},
                 {667, pf::Value(1)},
                 {736, pf::Value(2)},
                 {1024, qv_photoDrawerModeEntry(mode, {{PhotoDrawerMode(QVSplitScreenModeFullScreen), padFull},
                                                       {PhotoDrawerMode(QVSplitScreenModeLandscape70Percent), 1}})},
                 {1366, pf::Value(padFull)}});
        },
        [&] {
            // The compact table ends at 736, so a taller screen in compact traits would take that
            // entry, 2.
            spacing = photoDrawerFloat(
                screen, {{480, pf::Value(3)}, {568, pf::Value(1)}, {667, pf::Value(3)}, {736, pf::Value(2)}});
        });
    return spacing;
}

std::uint64_t qv_photosViewAlbumsPerLineForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode) {
    // The lookup yields a double and the cast truncates, which is harmless while the table holds
    // whole numbers; a fractional entry would be cut down.
    return static_cast<std::uint64_t>(photoDrawerFloat(
        screen, {{736, pf::Value(1)},
                 {1024, qv_photoDrawerModeEntry(mode, {{PhotoDrawerMode(QVSplitScreenModeFullScreen), 2},
                                                       {PhotoDrawerMode(QVSplitScreenModeLandscape70Percent), 2},
                                                       {PhotoDrawerMode(QVSplitScreenModePortrait60Percent), 1}})},
                 {1366, pf::Value(2)}}));
}

double qv_albumsSectionHeaderHeightForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode) {
    // There is no 1366 entry, so that height falls to 1024 and depends on the mode there too: 29
    // in full screen, 25 at 60 percent portrait.
    return photoDrawerFloat(
        screen, {{480, pf::Value(25)},
                 {568, pf::Value(25)},
                 {667, pf::Value(28)},
                 {736, pf::Value(29)},
                 {1024, qv_photoDrawerModeEntry(mode, {{PhotoDrawerMode(QVSplitScreenModeFullScreen), 29},
                                                       {PhotoDrawerMode(QVSplitScreenModeLandscape70Percent), 29},
                                                       {PhotoDrawerMode(QVSplitScreenModePortrait60Percent), 25}})}});
}
