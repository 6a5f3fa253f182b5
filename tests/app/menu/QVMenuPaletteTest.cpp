#include "app/menu/appearance/QVMenuPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/menu/appearance/QVQuarvelMenuFont.h"

namespace {

// WCAG's relative luminance and contrast ratio of two opaque colours.
double luminance(const pf::Color& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}
double contrast(const pf::Color& a, const pf::Color& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` laid over the opaque `bottom` with its own alpha.
pf::Color over(const pf::Color& top, const pf::Color& bottom) {
    const double a = top.alpha;
    return pf::Color::rgba(top.red * a + bottom.red * (1 - a), top.green * a + bottom.green * (1 - a),
                           top.blue * a + bottom.blue * (1 - a), 1);
}

// How far apart two opaque colours look, as the largest difference of a channel.
double channelDistance(const pf::Color& a, const pf::Color& b) {
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// What can be acted on looks unlike what cannot: an action's text unlike a setting's on the same
// row, and a section's title band unlike the rows under it.
TEST(QVMenuPaletteTest, ActionsAndSectionTitlesStandOutFromPlainRows) {
    const pf::Color page = qv_quarvelMenuBackgroundGradientTopColor();
    const pf::Color item = over(qv_quarvelMenuItemBackgroundColor(), page);
    const pf::Color band = over(qv_quarvelMenuSectionTitleBackgroundColor(), page);
    EXPECT_GT(channelDistance(qv_quarvelMenuSettingsActionTextColor(), qv_quarvelMenuSettingsTextColor()), 0.25)
        << "an action's text looks like a setting's";
    EXPECT_GT(channelDistance(band, item), 0.25) << "the section's band looks like a row";
    EXPECT_GT(contrast(band, item), 1.5) << "the section's band does not stand apart from the rows";
}

// Every text of the menu stays readable on what it is drawn over (the backgrounds composed over the
// top of the menu's gradient, its darkest part): WCAG's 4.5 for body text, 3 for the bold titles and
// action buttons.
TEST(QVMenuPaletteTest, TextStaysReadableOnItsBackground) {
    const pf::Color page = qv_quarvelMenuBackgroundGradientTopColor();
    ASSERT_EQ(page.alpha, 1) << "the gradient's top is opaque";
    const pf::Color item = over(qv_quarvelMenuItemBackgroundColor(), page);
    const struct {
        const char* name;
        pf::Color text, background;
        double least;
    } cases[] = {
        {"title", qv_quarvelMenuTitleColor(), page, 4.5},
        {"settings text", qv_quarvelMenuSettingsTextColor(), item, 4.5},
        {"settings value", qv_quarvelMenuSettingsValueTextColor(), item, 4.5},
        {"description", qv_quarvelMenuDescriptionTextColor(), over(qv_quarvelMenuDescriptionBackgroundColor(), page), 4.5},
        {"feedback", qv_quarvelMenuFeedbackTextColor(), over(qv_quarvelMenuFeedbackBackgroundColor(), page), 4.5},
        {"section title", qv_quarvelMenuSectionTitleColor(), over(qv_quarvelMenuSectionTitleBackgroundColor(), page), 3},
        {"action", qv_quarvelMenuSettingsActionTextColor(), item, 3},
    };
    for (const auto& c : cases) EXPECT_GE(contrast(c.text, c.background), c.least) << c.name;
    // The separators and dividers show on the rows: neither is the row's own colour.
    EXPECT_GT(contrast(qv_quarvelMenuSeparatorColor(), item), 1.2);
    EXPECT_GT(contrast(qv_quarvelMenuDividerColor(), item), 1.1);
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
