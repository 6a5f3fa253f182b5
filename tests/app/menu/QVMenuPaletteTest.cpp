#include "app/menu/appearance/QVMenuPalette.h"

#include <gtest/gtest.h>

#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/menu/appearance/QVQuarvelMenuFont.h"

namespace {

struct MenuColorCase {
    const char* name;
    pf::Color (*color)();
    double red, green, blue, alpha;  // 0...255 for the components
};

// Colours derived from the application palette are compared against their bytes, so a palette
// change shows up here as a change of the menu too.
TEST(QVMenuPaletteTest, ColoursMatchTheirHexBytesAndAlphaComesFirst) {
    const MenuColorCase cases[] = {
        {"gradient top", qv_quarvelMenuBackgroundGradientTopColor, 0x24, 0x24, 0x33, 0xFF},
        {"gradient bottom", qv_quarvelMenuBackgroundGradientBottomColor, 0x68, 0x68, 0xE8, 0x9F},
        {"separator", qv_quarvelMenuSeparatorColor, 0x4A, 0x4A, 0x4D, 0xFF},
        {"description text", qv_quarvelMenuDescriptionTextColor, 0x98, 0x97, 0xA1, 0xFF},
        {"description background", qv_quarvelMenuDescriptionBackgroundColor, 0x2F, 0x2F, 0x33, 0xB3},
        {"divider", qv_quarvelMenuDividerColor, 0x0B, 0x0B, 0x0D, 0xFF},
        {"section title background", qv_quarvelMenuSectionTitleBackgroundColor, 0x68, 0x68, 0xE8, 0xFF},
        {"action text", qv_quarvelMenuSettingsActionTextColor, 0x68, 0x68, 0xE8, 0xFF},
        {"title", qv_quarvelMenuTitleColor, 0xAE, 0xAC, 0xB7, 0xFF},
        {"settings text", qv_quarvelMenuSettingsTextColor, 0xAE, 0xAC, 0xB7, 0xFF},
        {"section title", qv_quarvelMenuSectionTitleColor, 0xFF, 0xFF, 0xFF, 0xFF},
        {"item background", qv_quarvelMenuItemBackgroundColor, 0x20, 0x20, 0x23, 0.8 * 255},
        {"feedback background", qv_quarvelMenuFeedbackBackgroundColor, 0x2F, 0x2F, 0x33, 0.65 * 255},
        {"sign-out background", qv_quarvelMenuLinkedAccountSignOutBackgroundColor, 0x50, 0x50, 0xB3, 0xFF},
        {"sign-in background", qv_quarvelMenuLinkedAccountSignInBackgroundColor, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pf::Color color = c.color();
        EXPECT_NEAR(color.red * 255, c.red, 1e-6);
        EXPECT_NEAR(color.green * 255, c.green, 1e-6);
        EXPECT_NEAR(color.blue * 255, c.blue, 1e-6);
        EXPECT_NEAR(color.alpha * 255, c.alpha, 1e-6);
        EXPECT_EQ(c.color(), color) << "the palette keeps no state between calls";
    }
}

TEST(QVMenuPaletteTest, MenuFontFacesByNameAndSize) {
    auto bold = QVQuarvelMenuFont::enumFromJSONValue(pf::Value("QVQuarvelMenuFontBold"));
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->value(), 1u);
    EXPECT_FALSE(QVQuarvelMenuFont::enumFromJSONValue(pf::Value("QVQuarvelMenuFontHeavy")));
    EXPECT_FALSE(QVQuarvelMenuFont(QVQuarvelMenuFontLightItalic).enumWithNextValue());
    EXPECT_EQ(QVQuarvelMenuFont::fieldNames(),
              (std::vector<std::string>{"QVQuarvelMenuFontStandard", "QVQuarvelMenuFontBold", "QVQuarvelMenuFontLight",
                                        "QVQuarvelMenuFontLightItalic"}));

    EXPECT_EQ(QVQuarvelMenuFont(QVQuarvelMenuFontLightItalic).fontWithSize(17), qv_quarvelMenuTextFont());
    EXPECT_EQ(QVQuarvelMenuFont(QVQuarvelMenuFontBold).fontWithSize(14), qv_quarvelMenuFeedbackFont());
    EXPECT_EQ(QVQuarvelMenuFont(QVQuarvelMenuFontStandard).fontWithSize(12), qv_standardFontWithSize(12));
    EXPECT_EQ(QVQuarvelMenuFont(QVQuarvelMenuFontLight).fontWithSize(15), qv_quarvelMenuLightFontWithSize(15));
    EXPECT_EQ(qv_quarvelMenuTitleFont().pointSize(), 20);
    EXPECT_ANY_THROW(QVQuarvelMenuFont(7).fontWithSize(10));
}

}  // namespace
