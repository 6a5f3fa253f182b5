#include <gtest/gtest.h>

#include <unicode/utf8.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <set>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextReferences.h"

namespace {

using pf::AttributedString;
using pf::Font;
using pf::TextAttributes;
using pf::TextLayout;

TextAttributes attributesIn(const Font& font) {
    TextAttributes a;
    a.font = font;
    a.color = pf::Color::white();
    return a;
}

// The index of the character (code point) that starts at each byte of the text.
std::vector<int> characterIndexOfByte(const std::string& text) {
    std::vector<int> index(text.size() + 1, -1);
    int n = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(text.size());) {
        index[static_cast<std::size_t>(i)] = n++;
        UChar32 c;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    }
    index[text.size()] = n;
    return index;
}

int characterCount(const std::string& text) {
    return characterIndexOfByte(text).back();
}

// The characters of a line, left to right, as the glyphs show them.
std::vector<int> visualCharacters(const pf::TextLine& line, const std::string& text) {
    const auto index = characterIndexOfByte(text);
    std::vector<std::pair<double, int>> placed;
    for (const pf::GlyphRun& run : line.runs)
        for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            placed.emplace_back(run.positions[i].x, index[run.characterIndices[i]]);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> order;
    for (const auto& [x, c] : placed) order.push_back(c);
    return order;
}

std::size_t glyphCount(const pf::TextLine& line) {
    std::size_t n = 0;
    for (const pf::GlyphRun& run : line.runs) n += run.glyphs.size();
    return n;
}

// Paragraphs of both directions against FriBidi's reordering of the same characters: each
// glyph stands where FriBidi puts its character. The faces draw each of these characters as
// one glyph (ligatures off), so the glyphs' order is the characters' order.
TEST(TextLayoutScripts, VisualOrderIsFriBidis) {
    qvtest::TemporaryDirectory folder("quarvel-bidi-order");
    TextAttributes a = attributesIn(Font::withName("Arial", 20));
    a.ligatures = false;
    const char* const paragraphs[] = {
        "abc שלום 123 def",                    // left to right, a Hebrew word inside
        "שלום abc 123!",                       // right to left, Latin, digits and a full stop inside
        "مرحبا بكم 2024 في Quarvel",           // Arabic with a number and a Latin name
        "(abc) [שלום] {123}",                  // brackets around words of both directions
        "עברית, English ועוד 12.5%",           // punctuation between runs of both directions
        "123 456",                             // digits only: left to right
        "שלום   ",                             // trailing spaces of a right-to-left paragraph
    };
    for (const std::string text : paragraphs) {
        const TextLayout layout(AttributedString(text, a));
        ASSERT_EQ(layout.lines().size(), 1u) << text;
        const pf::TextLine& line = layout.lines()[0];
        ASSERT_EQ(glyphCount(line), static_cast<std::size_t>(characterCount(text))) << text;
        auto reference = qvtest::fribidiVisualToLogical(text, folder.path());
        if (!reference) QV_SKIP_WITHOUT_REFERENCE_TOOL("fribidi (libfribidi-bin) is not installed");
        EXPECT_EQ(visualCharacters(line, text), *reference) << text;
        EXPECT_EQ(line.rightToLeft, text.rfind("ש", 0) == 0 || text.rfind("م", 0) == 0 || text.rfind("ע", 0) == 0)
            << text;
    }
}

struct ScriptCase {
    const char* what;
    const char* font;
    std::string text;
    bool needsFallback;  // the font asked for has no glyph for these characters
};

const ScriptCase kScripts[] = {
    {"Hebrew", "Arial", "שלום עולם", false},
    {"Arabic", "Arial", "مرحبا بالعالم", true},
    {"Devanagari", "Calibri", "नमस्ते दुनिया", true},
    {"Chinese", "Arial", "中文字体", true},
    {"Japanese", "Calibri", "ひらがなカタカナ", true},
    {"emoji", "Impact", "🎉🚀🦄", true},
    {"Greek", "Impact", "ΚΑΛΗΜΕΡΑ", true},
};

// Each script laid out in one face that has every character, with the glyph ids and positions
// HarfBuzz's own shaper gives the same characters in that face's file, right to left for
// Hebrew and Arabic (joined forms: the Arabic glyphs are not the isolated letters).
TEST(TextLayoutScripts, EachScriptIsShapedAsHbShapeShapesItInAFaceThatHasIt) {
    for (const ScriptCase& c : kScripts) {
        const Font asked = Font::withName(c.font, 40);
        const TextLayout layout(AttributedString(c.text, attributesIn(asked)));
        ASSERT_EQ(layout.lines().size(), 1u) << c.what;
        const pf::TextLine& line = layout.lines()[0];
        ASSERT_EQ(line.runs.size(), 1u) << c.what << ": one face for the whole text";
        const pf::GlyphRun& run = line.runs[0];
        EXPECT_EQ(run.font.fontName() != asked.fontName(), c.needsFallback) << c.what << " in " << run.font.fontName();
        EXPECT_EQ(run.font.pointSize(), 40) << c.what;
        for (std::uint32_t g : run.glyphs) EXPECT_NE(g, 0u) << c.what << ": a missing glyph in " << run.font.fontName();

        auto reference = qvtest::hbShapeGlyphs(run.font.filePath(), c.text);
        if (!reference) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-shape (libharfbuzz-bin) is not installed");
        ASSERT_EQ(run.glyphs.size(), reference->size()) << c.what;
        const double scale = 40 / run.font.unitsPerEm();
        double pen = 0;
        for (std::size_t i = 0; i < reference->size(); ++i) {
            const auto& r = (*reference)[i];
            EXPECT_EQ(run.glyphs[i], r.glyph) << c.what << " glyph " << i;
            EXPECT_NEAR(run.positions[i].x, (pen + r.dx) * scale, 1e-6) << c.what << " glyph " << i;
            EXPECT_NEAR(run.positions[i].y, -r.dy * scale, 1e-6) << c.what << " glyph " << i;
            EXPECT_NEAR(run.advances[i], r.ax * scale, 1e-6) << c.what << " glyph " << i;
            pen += r.ax;
        }
    }
    // Arabic joins: its first letter takes its initial form, not the isolated one a lone letter
    // shows.
    const Font arial = Font::withName("Arial", 40);
    const TextLayout joined(AttributedString("مرحبا", attributesIn(arial)));
    const TextLayout alone(AttributedString("م", attributesIn(arial)));
    const pf::GlyphRun& word = joined.lines()[0].runs[0];
    EXPECT_TRUE(word.rightToLeft);
    EXPECT_NE(word.glyphs.back(), alone.lines()[0].runs[0].glyphs[0]) << "the rightmost glyph is the joined first letter";
}

// The same texts drawn by the layout and by hb-view in the face the layout chose: the ink
// covers the same pixels once both are put on their ink's corner, as much as Latin text does
// (large enough that the emoji face's hairlines are more than a pixel wide).
TEST(TextLayoutScripts, EachScriptDrawsTheInkHbViewDraws) {
    qvtest::TemporaryDirectory folder("quarvel-scripts-ink");
    std::vector<ScriptCase> cases(std::begin(kScripts), std::end(kScripts));
    cases.push_back({"Latin", "Arial", "Quarvel types", false});
    for (const ScriptCase& c : cases) {
        const TextLayout layout(AttributedString(c.text, attributesIn(Font::withName(c.font, 160))));
        const pf::GlyphRun& run = layout.lines().at(0).runs.at(0);
        const cv::Mat reference = qvtest::hbViewCoverage(run.font.filePath(), 160, c.text, folder.path());
        if (reference.empty()) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-view (libharfbuzz-bin) is not installed");
        cv::Mat drawn = cv::Mat::zeros(reference.rows + 40, reference.cols + 40, CV_8UC1);
        {
            auto context = pf::BitmapContext::withMat(drawn).value();
            layout.draw(*context, {20, 20});
        }
        cv::Mat inkReference, inkDrawn;
        cv::threshold(reference, inkReference, 127, 255, cv::THRESH_BINARY);
        cv::threshold(drawn, inkDrawn, 127, 255, cv::THRESH_BINARY);
        const cv::Rect a = cv::boundingRect(inkReference), b = cv::boundingRect(inkDrawn);
        ASSERT_GT(a.area(), 0) << c.what;
        ASSERT_GT(b.area(), 0) << c.what << ": nothing drawn";
        EXPECT_NEAR(a.width, b.width, 2) << c.what;
        EXPECT_NEAR(a.height, b.height, 2) << c.what;
        const int w = std::max(a.width, b.width), h = std::max(a.height, b.height);
        cv::Mat left = cv::Mat::zeros(h, w, CV_8UC1), right = cv::Mat::zeros(h, w, CV_8UC1);
        reference(a).copyTo(left(cv::Rect(0, 0, a.width, a.height)));
        drawn(b).copyTo(right(cv::Rect(0, 0, b.width, b.height)));
        EXPECT_GT(qvtest::inkOverlap(left, right), 0.9) << c.what;
    }
}

// Which face draws what in mixed text: the run's face wherever it has the character; a word it
// lacks in one fallback face; marks, joiners and modifiers with the characters they belong to.
TEST(TextLayoutScripts, FallbackFacesTakeWholeWordsAndKeepMarksAndJoinersTogether) {
    const Font arial = Font::withName("Arial", 30);
    {
        const std::string text = "abc 中文字 def";
        const TextLayout layout(AttributedString(text, attributesIn(arial)));
        const auto& runs = layout.lines().at(0).runs;
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].font, arial);
        EXPECT_NE(runs[1].font.faceIdentity(), arial.faceIdentity());
        EXPECT_EQ(runs[2].font, arial);
        EXPECT_EQ(runs[1].glyphs.size(), 4u) << "the space after the word stays in its face";
        EXPECT_TRUE(runs[1].font.hasGlyphForCharacter(U'中'));
    }
    struct Together {
        const char* what;
        const char* font;
        std::string text;
    };
    const Together cases[] = {
        {"Hebrew with points", "Impact", "שָׁלוֹם"},
        {"Devanagari with vowel signs and a virama", "Arial", "क्षत्रिय"},
        {"emoji with a presentation selector", "Arial", "✌\uFE0F"},
        {"emoji joined by zero-width joiners", "Arial", "👨\u200D👩\u200D👧"},
        {"Arabic with a mark", "Arial", "بِسْم"},
    };
    for (const Together& c : cases) {
        const TextLayout layout(AttributedString(c.text, attributesIn(Font::withName(c.font, 30))));
        const auto& runs = layout.lines().at(0).runs;
        ASSERT_EQ(runs.size(), 1u) << c.what;
        for (std::uint32_t g : runs[0].glyphs) EXPECT_NE(g, 0u) << c.what << " in " << runs[0].font.fontName();
    }
    // A character no installed face has stays in the run's face, as its missing glyph.
    const TextLayout none(AttributedString("a\U0010FFFDb", attributesIn(arial)));
    ASSERT_EQ(none.lines().at(0).runs.size(), 1u);
    EXPECT_EQ(none.lines()[0].runs[0].font, arial);
    EXPECT_EQ(none.lines()[0].runs[0].glyphs.at(1), 0u);
    EXPECT_FALSE(arial.fallbackForCharacter(0x10FFFD));
}

// Caret, selection and hit testing on a line of both directions follow the characters' order:
// before a Hebrew letter the caret stands at its right edge, a selection across the change of
// direction covers two spans, and a point on a Hebrew letter's left half is after the letter.
TEST(TextLayoutScripts, CaretSelectionAndHitTestingFollowTheCharactersOrder) {
    const Font arial = Font::withName("Arial", 30);
    auto advance = [&](char32_t c) { return arial.advanceForGlyph(arial.glyphForCharacter(c)); };
    const double wa = advance(U'a'), wb = advance(U'b'), ws = advance(U' '), wAlef = advance(U'א'), wBet = advance(U'ב');
    const double width = wa + wb + ws + wAlef + wBet;
    // Bytes: a 0, b 1, space 2, alef 3-4, bet 5-6, end 7.
    {
        const TextLayout layout(AttributedString("ab אב", attributesIn(arial)));
        const pf::TextLine& line = layout.lines().at(0);
        ASSERT_FALSE(line.rightToLeft);
        ASSERT_NEAR(line.width, width, 1e-9) << "no kerning between these letters";
        EXPECT_NEAR(line.caretOffset(0), 0, 1e-9);
        EXPECT_NEAR(line.caretOffset(1), wa, 1e-9);
        EXPECT_NEAR(line.caretOffset(3), width, 1e-9) << "before alef: its right edge, the line's end";
        EXPECT_NEAR(line.caretOffset(5), wa + wb + ws + wBet, 1e-9) << "before bet: between bet and alef";
        EXPECT_NEAR(line.caretOffset(7), wa + wb + ws, 1e-9) << "after bet: its left edge";
        const auto spans = line.rangeOffsets(1, 5);  // b, space, alef
        ASSERT_EQ(spans.size(), 2u);
        EXPECT_NEAR(spans[0].first, wa, 1e-9);
        EXPECT_NEAR(spans[0].second, wa + wb + ws, 1e-9);
        EXPECT_NEAR(spans[1].first, width - wAlef, 1e-9);
        EXPECT_NEAR(spans[1].second, width, 1e-9);
        EXPECT_EQ(line.positionAtOffset(width - 0.1), 3u) << "right half of alef: before it";
        EXPECT_EQ(line.positionAtOffset(width - wAlef + 0.1), 5u) << "left half of alef: after it";
        EXPECT_EQ(line.positionAtOffset(0.1), 0u);
        EXPECT_EQ(line.positionAtOffset(width + 50), 3u) << "right of everything: the nearest letter, alef";
    }
    {
        // A right-to-left paragraph with Latin inside: the same glyphs left to right, but the
        // caret at the start stands at the right end and at the end after "b".
        const std::string text = "אב ab";
        TextAttributes a = attributesIn(arial);
        const TextLayout layout(AttributedString(text, a), 200);
        const pf::TextLine& line = layout.lines().at(0);
        ASSERT_TRUE(line.rightToLeft);
        EXPECT_NEAR(line.origin.x, 200 - width, 1e-9) << "natural alignment of a right-to-left paragraph is right";
        EXPECT_NEAR(line.caretOffset(0), width, 1e-9);
        EXPECT_NEAR(line.caretOffset(text.size()), wa + wb, 1e-9);
        EXPECT_EQ(visualCharacters(line, text), (std::vector<int>{3, 4, 2, 1, 0}));
    }
}

// A right-to-left paragraph broken into lines: the lines keep the characters' order from top to
// bottom, each is set from the right, the first word of a line stands rightmost, and the space
// at a line's end hangs off its left end without taking width.
TEST(TextLayoutScripts, RightToLeftParagraphsBreakIntoLinesFromTheRight) {
    const Font arial = Font::withName("Arial", 20);
    const std::string text = "אחת שתיים שלוש ארבע חמש";
    const double wordWidth = TextLayout(AttributedString("שתיים שלוש", attributesIn(arial))).lines()[0].width;
    const double box = wordWidth + 1;
    const TextLayout layout(AttributedString(text, attributesIn(arial)), box);
    ASSERT_GE(layout.lines().size(), 3u);
    std::size_t previousStart = 0;
    for (std::size_t k = 0; k < layout.lines().size(); ++k) {
        const pf::TextLine& line = layout.lines()[k];
        EXPECT_TRUE(line.rightToLeft);
        if (k > 0) {
            EXPECT_GT(line.start, previousStart);
        }
        previousStart = line.start;
        EXPECT_LE(line.width, box);
        EXPECT_NEAR(line.origin.x + line.width, box, 1e-9) << "line " << k << " ends at the right edge";
        // The line's first character is drawn rightmost among its visible glyphs.
        double firstX = -1, rightmost = -1e9, leftmost = 1e9;
        for (const pf::GlyphRun& run : line.runs)
            for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
                if (text[run.characterIndices[i]] == ' ') continue;
                const double x = run.positions[i].x;
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
                if (run.characterIndices[i] == line.start) firstX = x;
            }
        EXPECT_EQ(firstX, rightmost) << "line " << k;
        EXPECT_NEAR(leftmost, 0, 1e-9) << "line " << k << ": the visible glyphs start at the line's origin";
    }
}

}  // namespace
