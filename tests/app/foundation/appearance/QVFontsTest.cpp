/*
 * Checks which font face and size each text role gets, as a function of the user's language and
 * the height of the screen. The fixture points the main bundle at a temporary directory of
 * language folders and steers the language through the LANGUAGE environment variable, while the
 * base fixture supplies the screen profiles. All three settings are process-wide, so they are put
 * back after each test.
 */
#include "app/foundation/appearance/QVFonts.h"

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// A bundle localized in a few languages and a user who prefers one of them.
class QVFontsTest : public DeviceProfileFixture {
protected:
    void SetUp() override {
        DeviceProfileFixture::SetUp();
        // The folders stay empty: their names alone tell which localizations the bundle offers.
        for (const char* l : {"en", "ja", "pt-PT", "pt-BR", "de"})
            std::filesystem::create_directories(bundle_.path() / (std::string(l) + ".lproj"));
        pf::Bundle::setMainPathOverride(bundle_.path());
        // Stays empty when the variable was not set, so that TearDown can unset it again instead
        // of leaving an empty string behind.
        if (const char* language = std::getenv("LANGUAGE")) savedLanguage_ = language;
    }
    void TearDown() override {
        pf::Bundle::setMainPathOverride(std::nullopt);
        if (savedLanguage_)
            setenv("LANGUAGE", savedLanguage_->c_str(), 1);
        else
            unsetenv("LANGUAGE");
        DeviceProfileFixture::TearDown();
    }
    static void prefer(const char* language) { setenv("LANGUAGE", language, 1); }

    qvtest::TemporaryDirectory bundle_{"quarvel-fonts"};
    std::optional<std::string> savedLanguage_;
};

TEST_F(QVFontsTest, CustomFacesOnlyForTheLanguagesTheyCover) {
    // The region decides, not just the language: pt_PT gets the custom face and pt_BR the system
    // one. The variable spells regions with an underscore, the folders with a hyphen.
    struct Case {
        const char* language;
        const char* boldFace;
    } cases[] = {{"pt_PT", "Calibri-Bold"},
                 {"pt_BR", kQVBoldSystemFontName},
                 {"de", "Calibri-Bold"},
                 {"ja", kQVBoldSystemFontName}};
    for (const auto& c : cases) {
        prefer(c.language);
        const pf::Font bold = qv_boldFontWithSize(12);
        EXPECT_EQ(bold.fontName(), c.boldFace) << c.language;
        EXPECT_EQ(bold.pointSize(), 12);
    }
    EXPECT_TRUE(qv_languageSupportsCustomFont(std::string("pt")));
    // The region is not dropped to find a match, so en-GB is refused although a preference for en
    // yields custom faces.
    EXPECT_FALSE(qv_languageSupportsCustomFont(std::string("en-GB")));
    EXPECT_FALSE(qv_languageSupportsCustomFont(std::nullopt));
}

TEST_F(QVFontsTest, RolesFallBackToSystemFacesAtTheSameSizes) {
    prefer("ja");
    EXPECT_EQ(qv_lightItalicFontWithSize(17).fontName(), kQVSystemFontName);  // upright light system face
    EXPECT_EQ(qv_memeTextFont().fontName(), kQVSystemFontName);
    EXPECT_EQ(qv_memeTextFont().pointSize(), 30);
    EXPECT_EQ(qv_keyboardToolbarButtonFont().fontName(), kQVItalicSystemFontName);
    prefer("en");
    EXPECT_EQ(qv_memeTextFont().fontName(), "Impact");
    EXPECT_EQ(qv_keyboardToolbarButtonFont().fontName(), "Calibri-LightItalic");
    EXPECT_EQ(qv_badgeCountFont().fontName(), "Calibri");
    EXPECT_EQ(qv_badgeCountFont().pointSize(), 12);
    // The design's names resolve to installed faces, not to the fallback face.
    for (const pf::Font& f :
         {qv_memeTextFont(), qv_badgeCountFont(), qv_alertMessageFont(), qv_mainMenuFont(), qv_systemFontWithSize(12),
          qv_boldSystemFontWithSize(12), qv_italicSystemFontWithSize(12)})
        EXPECT_FALSE(f.isFallback()) << f.fontName();
}

// Sizes do not simply grow with height: the numeric value drops from 30 at 667 to 29 at 736, while
// the thumbnail value rises from 30 to 36.
TEST_F(QVFontsTest, SizesFollowTheScreenHeight) {
    prefer("en");
    struct Case {
        double height;
        double numericValue, thumbnailValue, mainMenu, helpTitle, categoryBar;
    } cases[] = {
        {480, 25, 25, 12, 16, 11}, {568, 25, 25, 12, 16, 11},  {667, 30, 30, 12, 17, 12},
        {736, 29, 36, 12, 18, 12}, {1024, 29, 36, 13, 18, 12}, {1366, 29, 36, 13, 22, 12},
    };
    for (const auto& c : cases) {
        // Each font is requested anew after the switch, so its size must come from the profile now
        // in force. Heights from 1024 up make a pad profile, such as 768 by 1024; the lower ones
        // make a phone.
        use(profile(c.height));
        EXPECT_EQ(qv_numericValueFont().pointSize(), c.numericValue) << c.height;
        EXPECT_EQ(qv_thumbnailValueFont().pointSize(), c.thumbnailValue) << c.height;
        EXPECT_EQ(qv_mainMenuFont().pointSize(), c.mainMenu) << c.height;
        EXPECT_EQ(qv_helpContentTitleFont().pointSize(), c.helpTitle) << c.height;
        EXPECT_EQ(qv_categoryBarFont().pointSize(), c.categoryBar) << c.height;
    }
    EXPECT_EQ(qv_mainMenuFont().fontName(), "Neris-Light");
}

}  // namespace
