/*
 * Checks the photo drawer's sizes, spacings and fonts against tables of expected values, by screen
 * height for phones and by split-screen mode for pads. Some functions take the screen as an
 * argument, while the font functions take just the mode and follow the device profile in force.
 * The use() call therefore has to come before the checks that belong to its profile.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/library/drawer/QVPhotoDrawerFonts.h"
#include "app/library/drawer/QVPhotoDrawerMetrics.h"
#include "platform/ui/layout/TraitCollection.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"

namespace {
namespace QVPhotoDrawerMetricsTests {

using QVPhotoDrawerMetricsTest = DeviceProfileFixture;

// Just the vertical size class is set, and it alone picks the spacing: regular traits are checked
// against the portrait columns, compact traits against the compact one.
const pf::TraitCollection kRegular = pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Regular);
const pf::TraitCollection kCompact = pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Compact);

// One row per phone height, in full-screen mode. The height 667, for example, must give 72-point
// items, a 16-point top bar font and 28-point headers.
TEST_F(QVPhotoDrawerMetricsTest, PhonesTakeTheirNearestHeightsEntry) {
    struct Case {
        double height;
        double item;
        double albumTitle;
        double photoCount;
        double topBar;
        double albumsHeader;
        double spacingPortrait;
        double spacingCompact;
    };
    // Entries missing for a height come from the nearest one (568 takes the title from 736 and
    // the photo count from 667).
    for (const Case& c : {Case{480, 58, 17, 13, 15, 25, 2, 3}, Case{568, 58, 17, 13, 15, 25, 2, 1},
                          Case{667, 72, 17, 13, 16, 28, 1, 3}, Case{736, 87, 17, 14, 17, 29, 2, 2}}) {
        // Adds the height to each failure message, as the same checks run for every row.
        SCOPED_TRACE(c.height);
        const pf::Screen& s = use(profile(c.height));
        const QVSplitScreenMode full(QVSplitScreenModeFullScreen);
        EXPECT_EQ(qv_photoDrawerItemSize(s), (pf::Size{c.item, c.item}));
        EXPECT_EQ(qv_albumTitleFontForSplitScreenMode(full).pointSize(), c.albumTitle);
        EXPECT_EQ(qv_photoCountLabelFontForSplitScreenMode(full).pointSize(), c.photoCount);
        EXPECT_EQ(qv_photoDrawerTopBarFontForSplitScreenMode(full).pointSize(), c.topBar);
        EXPECT_EQ(qv_albumsSectionHeaderHeightForSplitScreenMode(s, full), c.albumsHeader);
        // The drawer's own section headers are expected to be as high as those of the album list,
        // so both are checked against one column.
        EXPECT_EQ(qv_photoDrawerSectionHeaderHeight(s), c.albumsHeader);
        EXPECT_EQ(qv_cellSpacingForTraitCollection(s, kRegular, full), c.spacingPortrait);
        EXPECT_EQ(qv_cellSpacingForTraitCollection(s, kCompact, full), c.spacingCompact);
        EXPECT_EQ(qv_photosViewAlbumsPerLineForSplitScreenMode(s, full), 1u);
        EXPECT_EQ(qv_photosToolbarButtonFont().pointSize(), 12);
        EXPECT_EQ(qv_photosSectionHeaderSelectedCountFont().pointSize(), 12);
    }
}

TEST_F(QVPhotoDrawerMetricsTest, PadValuesFollowTheSplitScreenMode) {
    // Rows: the values resolved for a 1024-point screen, by mode in the enum's order (FullScreen,
    // Portrait60, Portrait40, Landscape70, Landscape50, Landscape30, Undefined).
    const std::array<QVSplitScreenMode, 7> modes = {
        QVSplitScreenMode(QVSplitScreenModeFullScreen),         QVSplitScreenMode(QVSplitScreenModePortrait60Percent),
        QVSplitScreenMode(QVSplitScreenModePortrait40Percent),  QVSplitScreenMode(QVSplitScreenModeLandscape70Percent),
        QVSplitScreenMode(QVSplitScreenModeLandscape50Percent), QVSplitScreenMode(QVSplitScreenModeLandscape30Percent),
        QVSplitScreenMode(QVSplitScreenModeUndefined)};
    using Row = std::array<double, 7>;
    // Position i in every row belongs to modes[i], so a new mode needs an entry in each row at the
    // same place.
    const Row horizontal = {21, 18, 18, 18, 18, 18, 18};
    const Row vertical = {6, 4, 5, 4, 5, 5, 5};
    const Row count = {18, 17, 17, 17, 17, 17, 17};
    // Held as doubles to share the row type, and cast to an integer where it is compared with the
    // count of albums.
    const Row perLine = {2, 1, 1, 2, 1, 1, 1};
    const Row header = {29, 25, 25, 29, 25, 25, 25};
    const Row title = {20, 18, 18, 18, 18, 18, 18};
    const Row photoCount = {15, 13, 13, 13, 13, 13, 13};
    const Row topBar = {17, 15, 15, 17, 15, 15, 15};
    const Row sectionTitle = {15, 13, 13, 15, 13, 13, 13};
    const Row noPhotos = {20, 18, 18, 18, 18, 18, 18};
    const Row spacingPortrait = {2, 1, 1, 1, 1, 1, 1};
    const Row spacingLandscape = {1.5, 1, 1, 1, 1, 1, 1};

    // The 1024 profile turned on its side. Its size is 1024 by 768, which selects the landscape
    // spacing while the traits stay the same.
    pf::DeviceProfile landscape = profile(1024);
    landscape.screenSize = {1024, 768};
    for (std::size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE(i);
        const QVSplitScreenMode mode = modes[i];
        // The profile is set again in every round, because the round before ended on the
        // 1366-point screen and the font functions would still follow that one.
        const pf::Screen& s = use(profile(1024));
        EXPECT_EQ(qv_albumLabelHorizontalOffsetForSplitScreenMode(s, mode), horizontal[i]);
        EXPECT_EQ(qv_albumLabelVerticalOffsetForSplitScreenMode(s, mode), vertical[i]);
        EXPECT_EQ(qv_albumItemCountVerticalOffsetForSplitScreenMode(s, mode), count[i]);
        EXPECT_EQ(qv_photosViewAlbumsPerLineForSplitScreenMode(s, mode), static_cast<std::uint64_t>(perLine[i]));
        EXPECT_EQ(qv_albumsSectionHeaderHeightForSplitScreenMode(s, mode), header[i]);
        EXPECT_EQ(qv_albumTitleFontForSplitScreenMode(mode).pointSize(), title[i]);
        EXPECT_EQ(qv_photoCountLabelFontForSplitScreenMode(mode).pointSize(), photoCount[i]);
        EXPECT_EQ(qv_photoDrawerTopBarFontForSplitScreenMode(mode).pointSize(), topBar[i]);
        EXPECT_EQ(qv_photosSectionHeaderTitleFontForSplitScreenMode(mode).pointSize(), sectionTitle[i]);
        EXPECT_EQ(qv_noPhotosLabelFontForSplitScreenMode(mode).pointSize(), noPhotos[i]);
        EXPECT_EQ(qv_cellSpacingForTraitCollection(s, kRegular, mode), spacingPortrait[i]);
        // Compact traits have no pad entries: the 736 value serves.
        EXPECT_EQ(qv_cellSpacingForTraitCollection(s, kCompact, mode), 2);
        // From here the turned profile is in force, so the portrait checks had to come first. In
        // full screen the spacing drops from 2 to 1.5, and in the other modes it stays at 1.
        const pf::Screen& turned = use(landscape);
        EXPECT_EQ(qv_cellSpacingForTraitCollection(turned, kRegular, mode), spacingLandscape[i]);
        // The 1366-point screens have no header-height or section-title entries: the 1024 ones serve.
        const pf::Screen& large = use(profile(1366));
        EXPECT_EQ(qv_albumsSectionHeaderHeightForSplitScreenMode(large, mode), header[i]);
        EXPECT_EQ(qv_photosSectionHeaderTitleFontForSplitScreenMode(mode).pointSize(), sectionTitle[i]);
        // These two do have entries for the large screen, the same in every mode: 25 and 36, where
        // the 1024 screen gives 20 and 21 in full screen.
        EXPECT_EQ(qv_albumTitleFontForSplitScreenMode(mode).pointSize(), 25);
        EXPECT_EQ(qv_albumLabelHorizontalOffsetForSplitScreenMode(large, mode), 36);
    }
}

}  // namespace QVPhotoDrawerMetricsTests
}  // namespace
