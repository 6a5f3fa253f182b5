/*
 * Runs a table of environment settings through Locale::preferredLanguages() and compares the
 * returned list with the expected one. Each row gets its own ScopedEnvironment, in which all four
 * variables are set or unset, so no row depends on what the machine or the row before it had set.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Locale.h"
#include "tests/platform/foundation/ScopedEnvironment.h"

namespace {

using pf::Locale;
using Languages = std::vector<std::string>;

TEST(Locale, PreferredLanguagesComeFromTheLocaleEnvironment) {
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;  // nullptr: unset
        Languages expected;
    };
    // Columns are LANGUAGE, LC_ALL, LC_MESSAGES and LANG. Of the last three the leftmost one set
    // wins, while LANGUAGE goes in front of the winner: de_DE:fr:en_GB with it_IT.UTF-8 gives four
    // entries, and de:de with de.UTF-8 gives one.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, {"en"}},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de-DE"}},
        {nullptr, nullptr, "fr_CA.UTF-8", "de_DE.UTF-8", {"fr-CA"}},
        {nullptr, "pt_BR.UTF-8", "fr_CA.UTF-8", "de_DE.UTF-8", {"pt-BR"}},
        {"de_DE:fr:en_GB", nullptr, nullptr, "it_IT.UTF-8", {"de-DE", "fr", "en-GB", "it-IT"}},
        {"de:de", nullptr, nullptr, "de.UTF-8", {"de"}},
        {nullptr, nullptr, nullptr, "C.UTF-8", {"en"}},
        {nullptr, nullptr, nullptr, "POSIX", {"en"}},
        {"", "", "", "sv_SE", {"sv-SE"}},  // empty means unset
        {nullptr, nullptr, nullptr, "sr_RS@latin", {"sr-RS"}},
        {nullptr, nullptr, nullptr, "zh_Hant_TW.UTF-8", {"zh-Hant-TW"}},
        {nullptr, nullptr, nullptr, "es_419", {"es-419"}},
        {"::garbage!:", nullptr, nullptr, "EN_us", {"en-US"}},
    };
    for (const auto& c : cases) {
        qvtest::ScopedEnvironment env;
        const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        const char* values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 4; ++i) values[i] ? (void)env.set(names[i], values[i]) : (void)env.unset(names[i]);
        EXPECT_EQ(Locale::preferredLanguages(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

}  // namespace
