/*
 * Checks the layout sizes worked out from a screen's height, orientation, size class and pixel
 * scale. Each test installs a device profile with use() and passes the screen it returns to the
 * metric functions. Sizes read by height come first, then those derived from them, then the
 * compact, landscape and per-pixel variants. The colour picker on the pad also depends on the key
 * window, and the last test covers the lookup by height itself.
 */
#include "app/foundation/appearance/QVScreenMetrics.h"

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/appearance/QVSplitScreen.h"
#include "platform/ui/views/Window.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"

namespace {

using QVScreenMetricsTest = DeviceProfileFixture;

TEST_F(QVScreenMetricsTest, HeightKeyedMetricsFollowTheScreen) {
    // The steps differ from column to column: the toolbar changes at 667 and 736, while the menu
    // padding changes at 736 and 1024. A change to one column therefore says nothing about the
    // others.
    struct Case {
        double height;
        double toolbar, categoryBar, alertWidth, mainMenuPadding, narrowWidth;
    } cases[] = {
        {480, 72, 25, 270, 12, 45},   {568, 72, 25, 270, 12, 45},  {667, 94, 28, 290, 12, 45},
        {736, 110, 29, 330, 16, 45},  {812, 110, 29, 330, 16, 45}, {1024, 110, 29, 330, 27, 59},
        {1366, 110, 29, 330, 27, 59},
    };
    for (const auto& c : cases) {
        const pf::Screen& s = use(profile(c.height));
        EXPECT_EQ(qv_toolbarHeight(s), c.toolbar) << c.height;
        EXPECT_EQ(qv_categoryBarHeight(s), c.categoryBar) << c.height;
        EXPECT_EQ(qv_alertViewWidth(s), c.alertWidth) << c.height;
        EXPECT_EQ(qv_mainMenuPadding(s), c.mainMenuPadding) << c.height;
        EXPECT_EQ(qv_mainMenuNarrowWidth(s), c.narrowWidth) << c.height;
    }
}

TEST_F(QVScreenMetricsTest, DerivedMetrics) {
    const pf::Screen& s667 = use(profile(667));
    // Toolbar and category bar at this height, 94 and 28, plus 1 more point, make 123.
    EXPECT_EQ(qv_toolbarsHeight(s667), 94 + 28 + 1);
    EXPECT_EQ(qv_largeImageItemSizeForToolbarAtLevel(s667, 0), (pf::Size{93, 94}));
    // The level changes only the width, from 93 to 89; the height stays that of the toolbar.
    EXPECT_EQ(qv_largeImageItemSizeForToolbarAtLevel(s667, 2), (pf::Size{89, 94}));
    EXPECT_EQ(qv_toolItemSize(s667), (pf::Size{52, 94}));
    EXPECT_EQ(qv_cellDeletionViewHeight(s667), 24);
    const pf::Screen& s568 = use(profile(568));
    EXPECT_EQ(qv_presetItemSize(s568), (pf::Size{71, 71}));
    EXPECT_EQ(qv_smallImageItemSize(s568), (pf::Size{57, 72}));
}

TEST_F(QVScreenMetricsTest, VerticalCompactSwapsSizes) {
    const pf::Screen& s = use(profile(667, 2, pf::UserInterfaceSizeClass::Compact));
    EXPECT_EQ(qv_traitSizeForPortraitSize(s, {57, 72}), (pf::Size{72, 57}));
    // This is not the regular {52, 94} turned round, which would be {94, 52}: the compact size has
    // a 71 of its own.
    EXPECT_EQ(qv_toolItemSize(s), (pf::Size{94, 71}));
    EXPECT_EQ(qv_mainMenuCellHeight(s), 52);
    EXPECT_EQ(qv_photosViewItemSize(s), 93);
    const pf::Screen& regular = use(profile(667));
    EXPECT_EQ(qv_traitSizeForPortraitSize(regular, {57, 72}), (pf::Size{57, 72}));
}

TEST_F(QVScreenMetricsTest, OrientationDecidesThePadCells) {
    pf::DeviceProfile landscape = profile(1024);
    // Only the size is turned and the rest of the profile stays, so the differences come from the
    // orientation: cells of 71 against 81 in portrait, and a padding of 8 against 27 in the table
    // above.
    landscape.screenSize = {1024, 768};
    const pf::Screen& s = use(landscape);
    EXPECT_TRUE(qv_isLandscape(s));
    EXPECT_EQ(qv_mainMenuCellHeight(s), 71);
    EXPECT_EQ(qv_photosViewItemSize(s), 145);
    EXPECT_EQ(qv_mainMenuPadding(s), 8);
    const pf::Screen& portrait = use(profile(1024));
    EXPECT_EQ(qv_mainMenuCellHeight(portrait), 81);
    pf::DeviceProfile square = profile(1024);
    // Landscape needs a width greater than the height; equal sides do not count.
    square.screenSize = {800, 800};
    EXPECT_FALSE(qv_isLandscape(use(square)));
}

TEST_F(QVScreenMetricsTest, LineWidthsAreGivenInPixels) {
    // Widths are in points, so 2 pixels are 2/3 at scale 3 and 1 at scale 2. Scale 1 does not
    // follow the division: it gives 1.1 instead of 2.
    EXPECT_NEAR(qv_toolbarIconLineWidth(use(profile(736, 3))), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(qv_toolbarIconLineWidth(use(profile(736, 2))), 1.0, 1e-12);
    EXPECT_EQ(qv_toolbarIconLineWidth(use(profile(736, 1))), 1.1);
    EXPECT_NEAR(qv_mainMenuIconLineWidth(use(profile(1024, 2))), 0.8, 1e-12);
    EXPECT_TRUE(qv_isRetinaContentScaleFactor(use(profile(568, 2))));
    EXPECT_FALSE(qv_isRetinaContentScaleFactor(use(profile(568, 1.5))));
}

TEST_F(QVScreenMetricsTest, PadColourPickerFollowsTheKeyWindowsMode) {
    const pf::Screen& s = use(profile(1024));
    auto window = pf::Window::make();
    // The picker functions receive only the screen, so the window must be the key one for its
    // width to count.
    window->makeKeyAndVisible();
    EXPECT_EQ(qv_colorPickerBoxSize(s), (pf::Size{400, 300}));
    EXPECT_EQ(qv_colorPickerDrawerSize(s), (pf::Size{430, 397}));
    // Half of the screen's width selects the 50 % entry; the height plays no part.
    window->setFrame(pf::Rect::make(0, 0, 768 * 0.5, 1024));
    EXPECT_EQ(qv_colorPickerBoxSize(s), (pf::Size{477, 355}));
    window->setFrame(pf::Rect::make(0, 0, 768 * 0.05, 1024));  // Undefined: nearest is the 30 % entry
    EXPECT_EQ(qv_colorPickerBoxSize(s), (pf::Size{290, 205}));
    // Phones ignore the mode.
    EXPECT_EQ(qv_colorPickerBoxSize(use(profile(667))), (pf::Size{345, 345}));
}

TEST_F(QVScreenMetricsTest, MultiplexerNeedsANonEmptyTableOfNumbers) {
    const pf::Screen& s = use(profile(667));
    EXPECT_THROW(qv_valueForHeight(s, {}), MVInvalidArgumentException);
    // The text "667" is refused as a key although it reads like the screen's height: keys must be
    // numbers.
    EXPECT_THROW(qv_valueForHeight(s, pf::Dictionary{{pf::Value("667"), pf::Value(1)}}), MVInvalidArgumentException);
    const auto colours = qv_heightTable(
        {{480, pf::Value::fromStruct(pf::Color::white())}, {736, pf::Value::fromStruct(pf::Color::black())}});
    // The table has no 667. The entry for 736 is 69 points away and the one for 480 is 187 away,
    // so black is the answer.
    EXPECT_EQ(qv_colorForHeight(s, colours), pf::Color::black());
}

}  // namespace
