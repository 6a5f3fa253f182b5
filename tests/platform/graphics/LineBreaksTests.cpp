// Line breaks of texts with runs of CJK ideographs, whose insides are not given to ICU, against
// ICU's line break iterator run on the whole text.
#include <gtest/gtest.h>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <random>
#include <string>
#include <vector>

#include "platform/graphics/LineBreaks.h"

namespace {
namespace LineBreaksTests_ {

// Whether the character before byte `at` is of a line-break class after which a line must end.
bool afterMandatoryBreakClass(const std::string& text, int32_t at) {
    UChar32 c = -1;
    U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), 0, at, c);
    const auto lb = static_cast<ULineBreak>(u_getIntPropertyValue(c, UCHAR_LINE_BREAK));
    return lb == U_LB_MANDATORY_BREAK || lb == U_LB_CARRIAGE_RETURN || lb == U_LB_LINE_FEED || lb == U_LB_NEXT_LINE;
}

// ICU's answer for the whole text, as a plain iteration gives it: every boundary, hard where the
// character before it is a mandatory break.
pf::LineBreaks icuLineBreaks(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* iterator = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(iterator, ut, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    pf::LineBreaks breaks;
    ubrk_first(iterator);
    for (int32_t p = ubrk_next(iterator); p != UBRK_DONE; p = ubrk_next(iterator)) {
        (afterMandatoryBreakClass(text, p) ? breaks.hard : breaks.soft).push_back(static_cast<std::size_t>(p));
    }
    ubrk_close(iterator);
    utext_close(ut);
    return breaks;
}

void expectSameBreaks(const std::string& text) {
    const pf::LineBreaks expected = icuLineBreaks(text), found = pf::findLineBreaks(text);
    EXPECT_EQ(found.soft, expected.soft) << text;
    EXPECT_EQ(found.hard, expected.hard) << text;
    EXPECT_EQ(pf::findMandatoryLineBreaks(text), expected.hard) << "the hard breaks alone: " << text;
}

}  // namespace LineBreaksTests_
}  // namespace

using namespace LineBreaksTests_;

// Runs of ideographs at the start, the end and between everything that the rules treat by its
// neighbours: closing and opening punctuation (no break before the one, after the other),
// quotation marks, a combining mark and a joiner on the last ideograph, spaces, the ideographic
// space, non-starters (the iteration mark, the prolonged sound mark), numbers with prefixes and
// postfixes, Hangul, emoji, line and paragraph separators, and the ideographs at the edges of
// the block (U+4E00, U+9FFF) beside the extension A and compatibility ideographs outside it.
TEST(LineBreaks, IdeographRunsBreakAsICUBreaksTheWholeText) {
    const std::string cases[] = {
        "",
        "a",
        "中文",
        "中文字",
        "中文字体排版需要在每个字之间换行。",
        "中文字体排版需要在每个字之间换行。中文字体排版需要在每个字之间换行。",
        "「中文字体」排版（需要）在每个字之间换行！",
        "中文字\u0301体排版\u200D需要",
        "中文字 体排版  需要\u3000在每个字",
        "中文字々体排ー版需要",
        "$100中文字体%200",
        "中文字体한국어문장입니다中文字体",
        "中文字😀体排版🎉需要",
        "中文字体\n排版需要\r\n在每个字\u2029之间换行\u2028。",
        "\u4E00\u4E00\u4E00\u9FFF\u9FFF\u9FFF\u3400\u3401\u3402\uF900\uF901\uF902",
        "The engine 中文字体排版 draws, 中文字体。 \"中文字体\" (中文字体)",
    };
    for (const std::string& text : cases) expectSameBreaks(text);
}

// Random texts over the same characters, for the combinations no one thought of.
TEST(LineBreaks, RandomMixturesBreakAsICUBreaksTheWholeText) {
    const std::vector<std::string> alphabet = {
        "中", "文", "字", "\u9FFF", "\u4E00", "。", "、", "「", "」", "（", "）", "！", " ", "\u3000", "\u0301",
        "\u200D", "々", "ー", "a", "b", "1", "$", "%", "(", ")", "\"", "-", "\n", "한", "😀", "\u3400", "、", ",",
        "\r", "\u2028", "\u2029", "\u0085", "\v", "\f", "ภา", "ษา",
    };
    std::mt19937 random(119);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 40);
    std::uniform_int_distribution<int> ideographs(0, 2);
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        for (std::size_t k = length(random); k > 0; --k) {
            // Ideographs twice as often, so that long runs are common.
            text += ideographs(random) ? alphabet[pick(random) % 5] : alphabet[pick(random)];
        }
        expectSameBreaks(text);
        if (HasFailure()) break;
    }
}

// Scripts without spaces between words, whose words ICU finds with a dictionary: the boundaries
// between the words of a phrase are soft, also when a line break ends the phrase (the
// dictionary's boundaries carry the status of the rule boundary that ends its range, which is
// hard there), and only the positions after the separators are hard.
TEST(LineBreaks, DictionaryWordsBreakSoftlyBeforeALineBreak) {
    const std::string phrases[] = {
        "ภาษาไทย",                       // Thai
        "ພາສາລາວ",                       // Lao
        "ភាសាខ្មែរគឺជាភាសាផ្លូវការ",        // Khmer
        "မြန်မာဘာသာစကား",                 // Burmese
    };
    const std::string separators[] = {"\n", "\r\n", "\r", "\u2028", "\u2029", "\u0085", "\v", "\f"};
    for (const std::string& phrase : phrases)
        for (const std::string& separator : separators) {
            const std::string text = phrase + separator + "x";
            const pf::LineBreaks found = pf::findLineBreaks(text);
            ASSERT_EQ(found.hard, std::vector<std::size_t>{phrase.size() + separator.size()}) << text;
            EXPECT_FALSE(found.soft.empty()) << "the dictionary finds the phrase's words: " << text;
            for (const std::size_t at : found.soft) EXPECT_TRUE(at <= phrase.size() || at == text.size()) << text;
            expectSameBreaks(text);
        }
    // Mixed paragraphs: the dictionary scripts among Latin, CJK, Arabic and each other, with
    // breaks of every kind between them.
    const std::string mixed[] = {
        "Thai ภาษาไทย and Lao ພາສາລາວ\nKhmer ភាសាខ្មែរ, Burmese မြန်မာဘာသာ.\r\n中文字体ภาษาไทย中文字体",
        "ภาษาไทย\u2029ພາສາລາວ\u2028ភាសាខ្មែរគឺជាភាសាផ្លូវការ\nမြန်မာ",
        "\"ภาษาไทย\" (ພາສາລາວ) مرحبا ភាសា 123 မြန်မာ 😀ภาษา\n\nx",
        "ภาษาไทยภาษาไทยภาษาไทยภาษาไทยภาษาไทยภาษาไทยภาษาไทยภาษาไทยภาษาไทย\n",
    };
    for (const std::string& text : mixed) expectSameBreaks(text);
}
