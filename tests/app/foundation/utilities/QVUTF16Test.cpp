// UTF-16 lengths and cuts of UTF-8 text against ICU, which counts and cuts strings as the
// platform's own string type does.
#include "app/foundation/utilities/QVUTF16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <unicode/unistr.h>

namespace {
namespace QVUTF16Test_ {

icu::UnicodeString icuString(const std::string& text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// ICU's cut: the first `limit` units, moved back to the start of the character the limit falls
// in, so that no surrogate pair is split.
std::string icuPrefix(const std::string& text, std::size_t limit) {
    const icu::UnicodeString u = icuString(text);
    if (static_cast<std::size_t>(u.length()) <= limit) return text;
    const int32_t end = u.getChar32Start(static_cast<int32_t>(limit));
    std::string out;
    u.tempSubString(0, end).toUTF8String(out);
    return out;
}

TEST(QVUTF16Test, LengthsAndCutsAgreeWithICU) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // two regional indicators
    struct Case {
        std::string text;
        std::size_t limit;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"", 5},
        {"plain", 5},
        {"plain", 4},
        {"caf\xC3\xA9 \xE6\x96\x87", 5},     // two- and three-byte characters, one unit each
        {"ab" + emoji, 3},                    // the pair would straddle the limit: left out
        {"ab" + emoji, 4},                    // fits exactly
        {emoji + emoji + emoji, 5},
        {flag + "x", 3},
        {std::string(999, 'a') + emoji, 1000},  // the emoji at the limit of a text object
        {std::string(998, 'a') + emoji + "b", 1000},
        {std::string(1001, 'a'), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "text of " << c.text.size() << " bytes, limit " << c.limit);
        EXPECT_EQ(qv_utf16Length(c.text), static_cast<std::size_t>(icuString(c.text).length()));
        const std::string cut(qv_prefixWithUTF16Length(c.text, c.limit));
        EXPECT_EQ(cut, icuPrefix(c.text, c.limit));
        EXPECT_LE(qv_utf16Length(cut), c.limit);
    }

    // Random texts of every width of character around the limit of a text object.
    const std::vector<std::string> alphabet = {"a", " ", "\n", "\xC3\xA9", "\xD7\x90", "\xE2\x82\xAC", "\xE6\x96\x87",
                                               emoji, "\xF0\x90\x8D\x88", "\xEF\xBF\xBD"};
    std::mt19937 random(71);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int characters = 900 + static_cast<int>(random() % 300);
        for (int i = 0; i < characters; ++i) text += alphabet[random() % alphabet.size()];
        SCOPED_TRACE(round);
        ASSERT_EQ(qv_utf16Length(text), static_cast<std::size_t>(icuString(text).length()));
        ASSERT_EQ(std::string(qv_prefixWithUTF16Length(text, 1000)), icuPrefix(text, 1000));
    }
}

// Malformed bytes count one unit each and are never joined with their neighbours, so a cut of
// them neither reads past the text nor splits the valid characters around them.
TEST(QVUTF16Test, MalformedBytesCountOneEach) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"\x80", 1},                         // a stray continuation byte
        {"a\xF0\x9F", 3},                    // a four-byte character cut short
        {"\xC0\xAF", 2},                     // an overlong slash
        {"\xED\xA0\x80", 3},                 // an encoded surrogate
        {"\xF4\x90\x80\x80", 4},             // beyond U+10FFFF
        {"x\xF0\x9F\x98\x80\xFF", 4},        // a valid pair between
    };
    for (const auto& [text, units] : cases) {
        EXPECT_EQ(qv_utf16Length(text), units) << ::testing::PrintToString(text);
        EXPECT_EQ(qv_prefixWithUTF16Length(text, units), text);
        EXPECT_EQ(qv_prefixWithUTF16Length(text, 0), "");
    }
    EXPECT_EQ(qv_prefixWithUTF16Length("x\xF0\x9F\x98\x80\xFF", 2), "x");
}

}  // namespace QVUTF16Test_
}  // namespace
