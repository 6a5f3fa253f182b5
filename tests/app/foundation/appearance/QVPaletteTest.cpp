/*
 * Checks the colour helpers from the bottom up: first the parsing, printing and blending of single
 * colours, then the palette functions. Expected values come from bytes(), which does its own
 * division by 255, or from qv_colorWithHex, so the palette tests lean on the parsing tests
 * holding. The camera colours depend on the current device, so their test runs on a fixture and
 * installs a profile with use() before it looks a colour up.
 */
#include "app/foundation/appearance/QVPalette.h"

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"

namespace {

// Takes alpha first, as the eight-digit hex form does, while pf::Color::rgba takes it last. The
// divisor must be 255.0: integer division would turn each byte below 255 into 0.
pf::Color bytes(int a, int r, int g, int b) {
    return pf::Color::rgba(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

// Returns the message so that tests can search it. Another type of exception is not caught and
// fails the test, and "no failure" contains none of the searched texts, so a missing throw shows
// up as well.
std::string failureOf(std::string_view hex) {
    try {
        qv_colorWithHex(hex);
    } catch (const MVInvalidArgumentException& e) {
        return e.reason();
    }
    return "no failure";
}

TEST(QVColorUtilitiesTest, HexFormsReadAsTheirColours) {
    // Three and four digits are short forms in which each digit is doubled: "#8000" is alpha 8 and
    // then 000, giving 0x88, 0, 0, 0. With four or eight digits alpha comes first; with three or
    // six the colour is opaque. The "#" may be left out.
    struct Case {
        const char* text;
        pf::Color color;
    } cases[] = {
        {"#202023", bytes(255, 0x20, 0x20, 0x23)},
        {"202023", bytes(255, 0x20, 0x20, 0x23)},
        {"fff", pf::Color::white()},
        {"#FFF", pf::Color::white()},
        {"#FFFFFF", pf::Color::white()},
        {"FFFFFFFF", pf::Color::white()},
        {"#8000", bytes(0x88, 0, 0, 0)},
        {"A6202023", bytes(0xA6, 0x20, 0x20, 0x23)},
        {"#a8202047", bytes(0xA8, 0x20, 0x20, 0x47)},
    };
    for (const auto& c : cases) EXPECT_EQ(qv_colorWithHex(c.text), c.color) << c.text;
}

// Every character must be a hexadecimal digit: "1G" was once read as the digit 1 alone, giving
// another colour instead of an error.
TEST(QVColorUtilitiesTest, MalformedHexIsRefused) {
    // Without the "#" these have 5, 0, 0, 7 and 9 digits. The message quotes the text as given,
    // "#" included.
    for (const char* text : {"#12345", "", "#", "1234567", "#123456789"})
        EXPECT_NE(failureOf(text).find("Given color value '" + std::string(text) + "' is invalid"), std::string::npos)
            << text;
    // These lengths are valid, so the failure comes from the digits and names the group meant for
    // one channel: "FF1 0000" splits into FF, "1 ", 00 and 00, while the short "#12-4" splits into
    // single characters.
    struct Case {
        const char* text;
        const char* group;
    } digits[] = {{"#GG0000", "GG"}, {"#1G0000", "1G"},  {"00001G", "1G"},
                  {"#F0G", "G"},     {"FF1 0000", "1 "}, {"#12-4", "-"}};
    for (const auto& c : digits) {
        EXPECT_NE(failureOf(c.text).find("Invalid hex digit given: " + std::string(c.group)), std::string::npos)
            << c.text;
        // The same texts must fail here through the result, without an exception.
        EXPECT_FALSE(qv_colorFromHexString(c.text).ok()) << c.text;
    }
    EXPECT_THROW(qv_colorComponentFrom("1G", 0, 2), MVInvalidArgumentException);
    // A group of one character is doubled, so "A" reads as 0xAA, which is 170 of 255.
    EXPECT_DOUBLE_EQ(qv_colorComponentFrom("A", 0, 1), 0xAA / 255.0);
}

TEST(QVColorUtilitiesTest, HexStringsRoundTrip) {
    EXPECT_EQ(qv_hexString(pf::Color::white()), "#FFFFFFFF");
    // Zero alpha must not wipe out the other channels. 0.5 * 255 is 127.5 and prints as 0x80, so
    // the value is rounded up and not cut off.
    EXPECT_EQ(qv_hexString(pf::Color::grey(0.5, 0)), "#00808080");
    // Only the printed form, a "#" with eight upper-case digits, can come back unchanged, so short
    // or lower-case texts do not belong in this list.
    for (const char* text : {"#A8202047", "#00000000", "#FF42D1CD", "#7F0A0B0C"})
        EXPECT_EQ(qv_hexString(qv_colorWithHex(text)), text);
}

TEST(QVColorUtilitiesTest, LerpClampsItsParameter) {
    const pf::Color a = pf::Color::rgba(0, 0.2, 1, 1), b = pf::Color::rgba(1, 0.4, 0, 0);
    // 1.5 counts as 1 and -1 as 0; unclamped, red would come out as 1.5 and -1.
    EXPECT_EQ(qv_lerpColorFrom(a, b, 1.5), b);
    EXPECT_EQ(qv_lerpColorFrom(a, b, -1), a);
    // Alpha is blended like the other channels: green is 0.2 + 0.5 * 0.2 = 0.3, and alpha falls
    // from 1 to 0.5.
    const pf::Color mid = qv_lerpColorFrom(a, b, 0.5);
    EXPECT_DOUBLE_EQ(mid.red, 0.5);
    EXPECT_DOUBLE_EQ(mid.green, 0.3);
    EXPECT_DOUBLE_EQ(mid.alpha, 0.5);
}

TEST(QVPaletteTest, CategoryColours) {
    auto cat = [](std::uint64_t v) { return std::optional<QVCategory>(QVCategory(v)); };
    EXPECT_EQ(qv_colorForCategory(cat(QVCategoryText)), qv_colorWithHex("#3BC8D6"));
    EXPECT_EQ(qv_colorForCategory(cat(QVCategoryTools)), qv_colorWithHex("#3C95DD"));
    EXPECT_EQ(qv_darkOverlayColorForCategory(cat(QVCategoryMain)), bytes(168, 0x20, 0x20, 0x47));
    EXPECT_EQ(qv_thumbnailLabelColorForCategory(cat(QVCategoryMain)), pf::Color::black());
    EXPECT_EQ(qv_userPresetLabelColorForCategory(cat(QVCategoryFinalize)), qv_colorWithHex("#247371"));
    EXPECT_EQ(qv_normalCategoryColorForCategory(cat(QVCategoryMain)), qv_backgroundColor());
    EXPECT_EQ(qv_highlightedCategoryColorForCategory(cat(QVCategoryMain)), qv_backgroundColor());
    EXPECT_EQ(qv_normalCategoryColorForCategory(cat(QVCategoryCanvas)), qv_colorWithHex("#4E63C9"));
    EXPECT_EQ(qv_stateBarButtonsNormalBackgroundColorForCategory(cat(QVCategoryFinalize)),
              qv_colorWithHex("#42D1CD").withAlpha(0.65));
    EXPECT_EQ(qv_stateBarButtonsDisabledBackgroundColorForCategory(cat(QVCategoryFinalize)),
              qv_colorWithHex("#39B5B1").withAlpha(0.45));
    EXPECT_EQ(qv_keyboardToolbarConfirmButtonBackgroundColor(), qv_colorWithHex("#33ACB8"));
    // A missing category and numbers that have no colours give an empty result, neither a default
    // colour nor an exception.
    for (auto category : {std::optional<QVCategory>(), cat(9), cat(100)}) {
        EXPECT_FALSE(qv_colorForCategory(category));
        EXPECT_FALSE(qv_toolTipIconBackgroundColorForCategory(category));
        EXPECT_FALSE(qv_normalCategoryColorForCategory(category));
    }
}

TEST(QVPaletteTest, FixedColours) {
    EXPECT_EQ(qv_hexString(qv_backgroundColor()), "#FF202023");
    EXPECT_EQ(qv_hexString(qv_animatedSessionStepCaptionBackgroundColor()), "#A6202023");
    EXPECT_EQ(qv_dimmingViewBackgroundColor(), qv_backgroundColor().withAlpha(0.7));
    EXPECT_EQ(qv_unsavedProjectBadgeColor(), qv_inactiveSecondaryColor());
    EXPECT_EQ(qv_brushOverlayLargePolygonColor(), qv_colorWithHex("615F66").withAlpha(0.45));
}

using QVPaletteScreenTest = DeviceProfileFixture;

TEST_F(QVPaletteScreenTest, CameraColoursFollowTheScreenHeight) {
    // The profile changes twice within the test, so a colour remembered from an earlier screen
    // would fail here. The icon is white at both ends and differs only at 667, so the rule is not
    // simply "small or large".
    use(profile(480));
    EXPECT_EQ(qv_cameraToolbarBackgroundColor(), qv_mvViewBackgroundColor().withAlpha(0.6));
    EXPECT_EQ(qv_cameraToolbarIconColor(), pf::Color::white());
    use(profile(667));
    EXPECT_EQ(qv_cameraToolbarBackgroundColor(), qv_mvViewBackgroundColor());
    EXPECT_EQ(qv_cameraToolbarIconColor(), qv_inactiveColor());
    use(profile(1366));
    EXPECT_EQ(qv_cameraToolbarIconColor(), pf::Color::white());
}

TEST(QVPaletteTest, SystemColoursAreReadOnceFromTheBundle) {
    const auto& first = qv_colorPickerSystemColors();
    ASSERT_FALSE(first.empty());
    // Comparing addresses shows that both calls return the same object; equal contents would not
    // prove that.
    EXPECT_EQ(&first, &qv_colorPickerSystemColors());
    EXPECT_EQ(first.front(), pf::Color::white());
}

}  // namespace
