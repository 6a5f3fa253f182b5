#include <gtest/gtest.h>

#include <unicode/utf8.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cmath>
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
    {"Greek", "Impact", "ΚΑΛΗΜΕΡΑ", true},
    {"Korean", "Calibri", "안녕하세요 세계", true},
    {"Ethiopic", "Calibri", "ሰላም ዓለም", true},
    {"Tibetan", "Calibri", "བཀྲ་ཤིས་བདེ་ལེགས།", true},
    {"Syriac", "Arial", "ܫܠܡܐ ܥܠܡܐ", true},
    {"Thaana", "Arial", "ދިވެހިބަސް", true},
    {"Mongolian", "Calibri", "ᠮᠣᠩᠭᠣᠯ ᠪᠢᠴᠢᠭ", true},
    {"Cherokee", "Calibri", "ᏣᎳᎩ ᎦᏬᏂᎯᏍᏗ", true},
    {"CJK Extension B", "Calibri", "𠮟𩸽𠀋", true},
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

        auto reference = qvtest::hbShapeGlyphs(run.font.filePath(), c.text, true, run.font.faceIndex());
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

// Numbers inside right-to-left text (digits one level above it): each number is a left-to-right
// run of its own on the line, in the glyphs and advances hb-shape gives the number alone in that
// face, and each stretch of Hebrew between numbers those it gives the stretch alone, right to
// left.
TEST(TextLayoutScripts, NumbersInsideRightToLeftTextShapeAsTheirOwnRuns) {
    const std::string text = "שלום עולם 2026, זהו משפט עם 15 מילים ו-3";
    const Font arial = Font::withName("Arial", 40);
    const TextLayout layout(AttributedString(text, attributesIn(arial)));
    ASSERT_EQ(layout.lines().size(), 1u);
    std::vector<std::string> numbers;
    for (const pf::GlyphRun& run : layout.lines()[0].runs) {
        ASSERT_FALSE(run.glyphs.empty());
        const auto [lowest, highest] = std::minmax_element(run.characterIndices.begin(), run.characterIndices.end());
        std::size_t end = *highest + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        const std::string piece = text.substr(*lowest, end - *lowest);
        if (!run.rightToLeft) numbers.push_back(piece);
        auto reference = qvtest::hbShapeGlyphs(run.font.filePath(), piece, true, run.font.faceIndex());
        if (!reference) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-shape (libharfbuzz-bin) is not installed");
        ASSERT_EQ(run.glyphs.size(), reference->size()) << piece;
        const double scale = 40 / run.font.unitsPerEm();
        for (std::size_t i = 0; i < reference->size(); ++i) {
            EXPECT_EQ(run.glyphs[i], (*reference)[i].glyph) << piece << " glyph " << i;
            EXPECT_NEAR(run.advances[i], (*reference)[i].ax * scale, 1e-6) << piece << " glyph " << i;
            EXPECT_NEAR(run.positions[i].y, -(*reference)[i].dy * scale, 1e-6) << piece << " glyph " << i;
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"3", "15", "2026"})) << "the numbers, left to right on the line";
}

// The same texts drawn by the layout and by hb-view in the face the layout chose: the ink boxes
// agree and the ink covers the same pixels once both are put on their ink's centre, as much as
// Latin text does.
TEST(TextLayoutScripts, EachScriptDrawsTheInkHbViewDraws) {
    qvtest::TemporaryDirectory folder("quarvel-scripts-ink");
    std::vector<ScriptCase> cases(std::begin(kScripts), std::end(kScripts));
    cases.push_back({"Latin", "Arial", "Quarvel types", false});
    for (const ScriptCase& c : cases) {
        // hb-view of this system draws Tibetan's vowel signs 9 pixels lower than the positions
        // hb-shape gives for the same font (which the layout matches glyph by glyph above, and
        // which Cairo draws as the layout does): no reference for its ink here.
        if (std::string(c.what) == "Tibetan") continue;
        const TextLayout layout(AttributedString(c.text, attributesIn(Font::withName(c.font, 160))));
        const pf::GlyphRun& run = layout.lines().at(0).runs.at(0);
        ASSERT_EQ(layout.lines()[0].runs.size(), 1u) << c.what;
        const cv::Mat reference =
            qvtest::hbViewCoverage(run.font.filePath(), 160, c.text, folder.path(), true, run.font.faceIndex(), 80);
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
        // hb-view hints the outlines of the CJK faces (PostScript outlines) where the layout does
        // not: their stems may differ by a pixel at each edge, so within a pixel is as good.
        const double overlap = qvtest::inkOverlap(left, right);
        const double nearby = qvtest::inkWithinOnePixelOfCentredDrawings(left, right);
        EXPECT_TRUE(overlap > 0.9 || nearby > 0.97) << c.what << ": overlap " << overlap << ", within a pixel " << nearby;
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

// An emoji picture as FreeType gives it, independently of Cairo: the face's colour bitmap of the
// glyph at its strike, scaled by OpenCV to the size, over white (8-bit BGR). Empty when FreeType
// has no colour bitmap for it.
cv::Mat freeTypeEmojiOverWhite(const pf::Font& font, std::uint32_t glyph) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cv::Mat out;
    if (FT_Init_FreeType(&library) != 0) return out;
    if (FT_New_Face(library, font.filePath().c_str(), font.faceIndex(), &face) == 0 && face->num_fixed_sizes > 0 &&
        FT_Select_Size(face, 0) == 0 && FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
        face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        const FT_Bitmap& b = face->glyph->bitmap;
        // Premultiplied blue, green, red, alpha.
        const cv::Mat bgra(static_cast<int>(b.rows), static_cast<int>(b.width), CV_8UC4, b.buffer,
                           static_cast<std::size_t>(b.pitch));
        const double scale = font.pointSize() / (face->available_sizes[0].y_ppem / 64.0);
        cv::Mat scaled;
        cv::resize(bgra, scaled, cv::Size(), scale, scale, cv::INTER_AREA);
        out.create(scaled.rows, scaled.cols, CV_8UC3);
        for (int y = 0; y < scaled.rows; ++y)
            for (int x = 0; x < scaled.cols; ++x) {
                const cv::Vec4b p = scaled.at<cv::Vec4b>(y, x);
                for (int k = 0; k < 3; ++k) out.at<cv::Vec3b>(y, x)[k] = cv::saturate_cast<uchar>(p[k] + 255 - p[3]);
            }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// The box of what differs from white in a BGR drawing.
cv::Rect inkOverWhite(const cv::Mat& bgr) {
    cv::Mat grey, ink;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, ink, 250, 255, cv::THRESH_BINARY_INV);
    return cv::boundingRect(ink);
}

struct EmojiCase {
    const char* what;
    std::string text;
    std::size_t pictures;
};

const EmojiCase kEmoji[] = {
    {"a family joined by zero-width joiners", "👨\u200D👩\u200D👧", 1},
    {"a flag", "🇫🇷", 1},
    {"two flags side by side", "🇯🇵🇫🇷", 2},
    {"a skin tone", "👍🏽", 1},
    {"a keycap", "1\uFE0F\u20E3", 1},
    {"a flag of tags", "🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", 1},
    {"a symbol asked to be an emoji", "✌\uFE0F", 1},
    {"a smiley and a party popper", "😀🎉", 2},
};

// Emoji sequences of each kind, in a text face that has none of them: all in the one colour emoji
// face, each sequence one picture, shaped as hb-shape shapes them in that face's file, and drawn
// in colour as FreeType's own bitmap of that glyph scaled to the size. (hb-view of this system
// draws no colour bitmaps, so FreeType's pictures are the reference.)
TEST(TextLayoutScripts, EmojiSequencesAreOnePictureEachInColour) {
    const std::optional<pf::Font> emoji = Font::emojiFont(64);
    if (!emoji) QV_SKIP_WITHOUT_REFERENCE_TOOL("no colour emoji face (fonts-noto-color-emoji) is installed");
    EXPECT_TRUE(emoji->hasColorGlyphs());
    for (const EmojiCase& c : kEmoji) {
        const TextLayout layout(AttributedString(c.text, attributesIn(Font::withName("Arial", 64))));
        ASSERT_EQ(layout.lines().size(), 1u) << c.what;
        const auto& runs = layout.lines()[0].runs;
        ASSERT_EQ(runs.size(), 1u) << c.what;
        const pf::GlyphRun& run = runs[0];
        EXPECT_EQ(run.font.faceIdentity(), emoji->faceIdentity()) << c.what << " in " << run.font.fontName();
        ASSERT_EQ(run.glyphs.size(), c.pictures) << c.what;
        for (std::uint32_t g : run.glyphs) EXPECT_NE(g, 0u) << c.what;
        auto reference = qvtest::hbShapeGlyphs(run.font.filePath(), c.text, true, run.font.faceIndex());
        if (!reference) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-shape (libharfbuzz-bin) is not installed");
        ASSERT_EQ(reference->size(), c.pictures) << c.what;
        for (std::size_t i = 0; i < c.pictures; ++i) EXPECT_EQ(run.glyphs[i], (*reference)[i].glyph) << c.what;
        if (c.pictures != 1) continue;

        const cv::Mat expected = freeTypeEmojiOverWhite(run.font, run.glyphs[0]);
        ASSERT_FALSE(expected.empty()) << c.what << ": FreeType has no colour picture";
        cv::Mat rgba(140, 140, CV_8UC4, cv::Scalar::all(255));
        {
            auto context = pf::BitmapContext::withMat(rgba).value();
            layout.draw(*context, {20, 20});
            context->flush();
        }
        cv::Mat drawn;
        cv::cvtColor(rgba, drawn, cv::COLOR_RGBA2BGR);
        const cv::Rect a = inkOverWhite(expected), b = inkOverWhite(drawn);
        ASSERT_GT(b.area(), 0) << c.what << ": nothing drawn";
        EXPECT_NEAR(a.width, b.width, 2) << c.what;
        EXPECT_NEAR(a.height, b.height, 2) << c.what;
        // The same picture: compared over the reference's box, colour by colour.
        cv::Mat resized;
        cv::resize(drawn(b), resized, a.size(), 0, 0, cv::INTER_AREA);
        cv::Mat difference;
        cv::absdiff(resized, expected(a), difference);
        const cv::Scalar mean = cv::mean(difference);
        EXPECT_LT(mean[0] + mean[1] + mean[2], 3 * 12.0) << c.what << ": colours differ by " << mean;
        cv::Scalar drawnMean, expectedMean, drawnDeviation, expectedDeviation;
        cv::meanStdDev(resized, drawnMean, drawnDeviation);
        cv::meanStdDev(expected(a), expectedMean, expectedDeviation);
        EXPECT_GT(drawnDeviation[0] + drawnDeviation[1] + drawnDeviation[2], 30) << c.what << ": not a colour picture";
    }
    // Emoji between words: every one in the same emoji face, the words in the text's face, and
    // the spaces and punctuation after an emoji too (the emoji face's space is over an em wide).
    const Font arial = Font::withName("Arial", 30);
    const std::string mixedText = "Hi 😀 and 🎉, 👍🏽!";
    const TextLayout mixed(AttributedString(mixedText, attributesIn(arial)));
    std::set<const void*> emojiFaces;
    for (const pf::GlyphRun& run : mixed.lines().at(0).runs) {
        for (std::uint32_t g : run.glyphs) EXPECT_NE(g, 0u) << run.font.fontName();
        if (run.font.hasColorGlyphs()) {
            emojiFaces.insert(run.font.faceIdentity());
            for (std::size_t at : run.characterIndices)
                EXPECT_GE(static_cast<unsigned char>(mixedText[at]), 0xF0) << "only emoji in the emoji face, at " << at;
        } else {
            EXPECT_EQ(run.font, arial);
        }
    }
    EXPECT_EQ(emojiFaces.size(), 1u);
    // A symbol asked to be text stays an outline.
    const TextLayout text(AttributedString("✌\uFE0E", attributesIn(arial)));
    EXPECT_FALSE(text.lines().at(0).runs.at(0).font.hasColorGlyphs());
}

// A base character with its marks goes to one face that has all of them, even where the text's
// face has the base: no mark falls back to the missing glyph, and the cluster is shaped as
// hb-shape shapes it in that face.
TEST(TextLayoutScripts, ABaseAndItsMarksGoToOneFaceThatHasThemAll) {
    struct Case {
        const char* what;
        const char* font;
        std::string text;
    };
    const Case cases[] = {
        {"two accents stacked on a capital in the meme face", "Impact", "A\u0302\u0301"},
        {"an enclosing circle", "Arial", "a\u20DD"},
        {"a dot below and a circumflex", "Impact", "e\u0323\u0302"},
        {"a combining keycap without the selector", "Calibri", "#\u20E3"},
    };
    // A mark that no face has with its base: the base stays in the text's face and the mark goes
    // to a face that has it (a virama after a Latin letter); a joiner stays with what it joins.
    const struct {
        const char* what;
        const char* font;
        std::string text;
    } split[] = {
        {"a virama after a Latin letter", "Calibri", "k\u094D"},
        {"a virama after a Latin letter in the meme face", "Impact", "ak\u094Db"},
        {"a virama after a Latin letter with a joiner", "Arial", "k\u094D\u200D"},
    };
    for (const auto& c : split) {
        const Font font = Font::withName(c.font, 40);
        const TextLayout layout(AttributedString(c.text, attributesIn(font)));
        std::size_t glyphs = 0;
        for (const pf::GlyphRun& run : layout.lines().at(0).runs)
            for (std::size_t i = 0; i < run.glyphs.size(); ++i, ++glyphs) {
                EXPECT_NE(run.glyphs[i], 0u) << c.what << " in " << run.font.fontName();
                const bool latin = static_cast<unsigned char>(c.text[run.characterIndices[i]]) < 0x80;
                EXPECT_EQ(run.font == font, latin) << c.what << ": the base in the text's face, the mark elsewhere";
            }
        EXPECT_GE(glyphs, static_cast<std::size_t>(characterCount(c.text))) << c.what;
    }
    for (const Case& c : cases) {
        const TextLayout layout(AttributedString(c.text, attributesIn(Font::withName(c.font, 40))));
        const auto& runs = layout.lines().at(0).runs;
        ASSERT_EQ(runs.size(), 1u) << c.what;
        const pf::GlyphRun& run = runs[0];
        for (std::uint32_t g : run.glyphs) EXPECT_NE(g, 0u) << c.what << " in " << run.font.fontName();
        auto reference = qvtest::hbShapeGlyphs(run.font.filePath(), c.text, true, run.font.faceIndex());
        if (!reference) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-shape (libharfbuzz-bin) is not installed");
        ASSERT_EQ(run.glyphs.size(), reference->size()) << c.what;
        for (std::size_t i = 0; i < reference->size(); ++i) EXPECT_EQ(run.glyphs[i], (*reference)[i].glyph) << c.what;
    }
    // Decomposed Vietnamese in the meme face: the letters it has stay in it, each cluster it
    // cannot draw whole moves as a whole, and nothing is a box.
    const Font impact = Font::withName("Impact", 40);
    const std::string vietnamese = "Vie\u0323\u0302t Nam";
    const TextLayout caption(AttributedString(vietnamese, attributesIn(impact)));
    bool someInImpact = false;
    for (const pf::GlyphRun& run : caption.lines().at(0).runs) {
        for (std::uint32_t g : run.glyphs) EXPECT_NE(g, 0u) << run.font.fontName();
        someInImpact = someInImpact || run.font == impact;
        // Every character of a cluster is in the run its base is in.
        for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            if (run.characterIndices[i] >= 2 && run.characterIndices[i] < 7) {
                EXPECT_NE(run.font, impact);
            }
    }
    EXPECT_TRUE(someInImpact);
}

// Lines whose marks reach past their faces' ascent and descent (the shadda and fatha over Arabic,
// the kasras under it) make room for them: each line's glyph outlines, filled apart, share no
// pixel with the line above or below, in the interface font and in the faces of Type. The
// Arabic line is taller than its faces' metrics, the others as tall as theirs.
TEST(TextLayoutScripts, NoTwoLinesInkMeets) {
    const std::string text = "abc 한국어 日本語です\nبِسْمِ اللَّهِ\nשלום (עולם) 123";
    for (const Font& font : {Font::defaultFont(40), Font::withName("Calibri", 40), Font::withName("Arial", 40),
                             Font::withName("Impact", 40)}) {
        SCOPED_TRACE(font.fontName());
        const TextLayout layout(AttributedString(text, attributesIn(font)));
        const auto& lines = layout.lines();
        ASSERT_EQ(lines.size(), 3u);
        const pf::Size size = layout.size();
        const int width = static_cast<int>(std::ceil(size.width)) + 80, height = static_cast<int>(std::ceil(size.height)) + 200;
        std::vector<cv::Mat> masks;
        for (const pf::TextLine& line : lines) {
            pf::Path outlines;
            for (const pf::GlyphRun& run : line.runs) {
                ASSERT_FALSE(run.font.hasColorGlyphs());
                for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
                    const pf::Point at = line.origin + run.positions[i] + pf::Point{40, 100};
                    outlines.addPath(run.font.pathForGlyph(run.glyphs[i], pf::AffineTransform{1, 0, 0, -1, at.x, at.y}));
                }
            }
            cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
            {
                auto context = pf::BitmapContext::withMat(mask).value();
                context->setFillColor(pf::Color::white());
                context->fillPath(outlines);
                context->flush();
            }
            ASSERT_GT(cv::countNonZero(mask), 0);
            masks.push_back(mask);
        }
        for (std::size_t i = 0; i + 1 < masks.size(); ++i) {
            cv::Mat both;
            cv::bitwise_and(masks[i], masks[i + 1], both);
            EXPECT_EQ(cv::countNonZero(both), 0) << "lines " << i << " and " << i + 1 << " meet";
            // Not even within a pixel of each other.
            const cv::Rect above = cv::boundingRect(masks[i]), below = cv::boundingRect(masks[i + 1]);
            EXPECT_LE(above.y + above.height, below.y + 1) << "lines " << i << " and " << i + 1;
        }
        double facesAscent = 0, facesDescent = 0;
        for (const pf::GlyphRun& run : lines[1].runs) {
            facesAscent = std::max(facesAscent, run.font.ascender());
            facesDescent = std::max(facesDescent, -run.font.descender());
        }
        const pf::Rect arabic = lines[1].inkBounds();
        if (arabic.minY() < lines[1].origin.y - facesAscent || arabic.maxY() > lines[1].origin.y + facesDescent) {
            EXPECT_GT(lines[1].ascent + lines[1].descent, facesAscent + facesDescent) << "the marks' line makes room";
        }
        EXPECT_LE(layout.inkBounds().maxY(), size.height + 1e-6) << "the layout's height holds the last line's ink";
        EXPECT_GE(layout.inkBounds().minY(), -1e-6) << "and the first line's";
    }
}

}  // namespace
