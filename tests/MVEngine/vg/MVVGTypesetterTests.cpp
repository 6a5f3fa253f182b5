#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "MVEngine/vg/MVVGTypesetter.h"
#include "MVKit/MVException.h"
#include "platform/foundation/Json.h"
#include "tests/support/ReferenceTools.h"

namespace vgtypesettest {

pf::TextAttributes attributes(const std::string& fontName, double size, bool ligatures = true,
                              pf::TextAlignment alignment = pf::TextAlignment::Left) {
    pf::TextAttributes a;
    a.font = pf::Font::withName(fontName, size);
    a.ligatures = ligatures;
    a.paragraphStyle.alignment = alignment;
    return a;
}

// One glyph as hb-shape (HarfBuzz's own command-line shaper) answers it, in font units.
struct ShapedGlyph {
    unsigned glyph;
    double dx, dy, ax;
};

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Empty when hb-shape is not installed.
std::optional<std::vector<ShapedGlyph>> hbShape(const pf::Font& font, const std::string& text, bool ligatures) {
    const std::string command = "hb-shape --output-format=json --no-glyph-names" +
                                std::string(ligatures ? "" : " --features=-liga,-clig") + " " +
                                shellQuoted(font.filePath()) + " " + shellQuoted(text) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    auto json = pf::Json::parse(output);
    if (!json || !json->asArray()) return std::nullopt;
    std::vector<ShapedGlyph> glyphs;
    for (const pf::Value& g : *json->asArray())
        glyphs.push_back({static_cast<unsigned>(g["g"].doubleValue()), g["dx"].doubleValue(), g["dy"].doubleValue(),
                          g["ax"].doubleValue()});
    return glyphs;
}

std::vector<MVVGGlyph> glyphsOfLine(const MVVGLine& line) {
    std::vector<MVVGGlyph> glyphs;
    for (const MVVGGlyphRun& run : line.glyphRuns())
        glyphs.insert(glyphs.end(), run.glyphs().begin(), run.glyphs().end());
    return glyphs;
}

pf::Rect box(const pf::Path& path) {
    return path.boundingBox();
}

}  // namespace vgtypesettest

using namespace vgtypesettest;

TEST(MVVGTypesetterTest, EmptyStringGivesOneLineWithoutRunsAndAnEmptyPath) {
    const pf::AttributedString empty("", attributes("Arial", 10));
    const MVVGLines lines = MVVGTypesetter::linesFromAttributedString(empty);
    ASSERT_EQ(lines.lines().size(), 1u);
    const MVVGLine& line = lines.lines().front();
    EXPECT_TRUE(line.glyphRuns().empty());
    EXPECT_EQ(line.lineHeight(), 0);
    EXPECT_TRUE(std::isnan(line.baselineOrigin().x) && std::isnan(line.baselineOrigin().y));
    EXPECT_TRUE(lines.pathWithLeadingFactor(0.5, 0.2).isEmpty());
    EXPECT_TRUE(lines.pathWithLeadingFactor(0, 0, pf::TextAlignment::Center).isEmpty());
    EXPECT_EQ(lines.attributedString(), empty);
}

TEST(MVVGTypesetterTest, GlyphsAndPositionsMatchHarfBuzzsShaperForTheSameFontAndText) {
    struct Case {
        const char* font;
        double size;
        const char* text;
        bool ligatures;
    };
    // Arial answers as Liberation Sans; kerning pairs, ligatures on and off, a combining accent
    // that shaping lowers onto its letter, and a face found by its own family name; Hebrew and
    // joined Arabic, whose glyphs stand right to left in visual order as the shaper gives them.
    const Case cases[] = {{"Arial", 10, "AVATAR Typo, Wavy", true},
                          {"Arial", 1, "office fluff", false},
                          {"Arial", 7.5, "x\xcc\x81q\xcc\xa3", true},
                          {"DejaVu Sans", 12, "office fluff", true},
                          {"Arial", 10, "שלום עולם", true},
                          {"DejaVu Sans", 12, "مرحبا بكم", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const pf::Font font = pf::Font::withName(c.font, c.size);
        ASSERT_FALSE(font.isFallback());
        auto reference = hbShape(font, c.text, c.ligatures);
        if (!reference) QV_SKIP_WITHOUT_REFERENCE_TOOL("hb-shape (libharfbuzz-bin) is not installed");
        const MVVGLines lines = MVVGTypesetter::linesFromAttributedString(
            pf::AttributedString(c.text, attributes(c.font, c.size, c.ligatures)));
        ASSERT_EQ(lines.lines().size(), 1u);
        const auto glyphs = glyphsOfLine(lines.lines()[0]);
        ASSERT_EQ(glyphs.size(), reference->size());
        const double scale = c.size / font.unitsPerEm();
        double pen = 0;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const ShapedGlyph& r = (*reference)[i];
            EXPECT_EQ(glyphs[i].glyphIndex(), r.glyph) << i;
            EXPECT_NEAR(glyphs[i].baselineOrigin().x, (pen + r.dx) * scale, 1e-9) << i;
            EXPECT_EQ(glyphs[i].baselineOrigin().y, 0) << i;
            // The outline sits where the shaper puts the glyph, raised or lowered by its offset.
            const pf::Path expected =
                font.pathForGlyph(r.glyph, pf::AffineTransform{1, 0, 0, -1, (pen + r.dx) * scale, -r.dy * scale});
            EXPECT_EQ(glyphs[i].path(), expected) << i;
            pen += r.ax;
        }
    }
}

TEST(MVVGTypesetterTest, LinesStartAtZeroAndEachBaselineLiesOneLineHeightBelow) {
    const pf::Font font = pf::Font::withName("Arial", 10);
    const pf::AttributedString text("ab\ncd\n\nef", attributes("Arial", 10));
    const MVVGLines lines = MVVGTypesetter::linesFromAttributedString(text);
    ASSERT_EQ(lines.lines().size(), 4u);
    const double h = std::abs(font.ascender()) + std::abs(font.descender()) + std::abs(font.leading());
    EXPECT_DOUBLE_EQ(lines.lines()[0].lineHeight(), h);
    EXPECT_EQ(lines.lines()[0].baselineOrigin().y, 0);
    EXPECT_DOUBLE_EQ(lines.lines()[1].baselineOrigin().y, h);
    // A blank line keeps its font's room, as typed.
    EXPECT_TRUE(lines.lines()[2].glyphRuns().empty());
    EXPECT_DOUBLE_EQ(lines.lines()[2].lineHeight(), h);
    EXPECT_DOUBLE_EQ(lines.lines()[3].baselineOrigin().y, 3 * h);
    for (const MVVGLine& line : lines.lines())
        if (!line.glyphRuns().empty()) {
            EXPECT_EQ(line.baselineOrigin().x, 0);
        }
    // The second line is the first one's shaping of its own letters, one line height lower.
    const auto cd = MVVGTypesetter::linesFromAttributedString(pf::AttributedString("cd", attributes("Arial", 10)));
    const auto second = glyphsOfLine(lines.lines()[1]);
    const auto alone = glyphsOfLine(cd.lines()[0]);
    ASSERT_EQ(second.size(), alone.size());
    for (std::size_t i = 0; i < second.size(); ++i) {
        EXPECT_DOUBLE_EQ(second[i].baselineOrigin().x, alone[i].baselineOrigin().x);
        EXPECT_EQ(second[i].path(), alone[i].path().transformed(pf::AffineTransform::makeTranslation(0, h)));
    }
    // Typesetting is a function of the string.
    EXPECT_EQ(MVVGTypesetter::linesFromAttributedString(text), lines);
}

TEST(MVVGTypesetterTest, TrackingMovesEachGlyphByItsIndexInEmsOfItsRunsFont) {
    // "A" at 10 points then "BC" at 20 points: two runs of one line.
    pf::AttributedString text("A", attributes("Arial", 10));
    text.append("BC", attributes("Arial", 20));
    const MVVGLines lines = MVVGTypesetter::linesFromAttributedString(text);
    ASSERT_EQ(lines.lines().size(), 1u);
    const MVVGLine& line = lines.lines()[0];
    ASSERT_EQ(line.glyphRuns().size(), 2u);
    EXPECT_DOUBLE_EQ(line.lineHeight(), pf::Font::withName("Arial", 20).lineHeight());

    // With no tracking the path is the glyph outlines as placed.
    pf::Path outlines;
    for (const MVVGGlyph& g : glyphsOfLine(line)) outlines.addPath(g.path());
    EXPECT_EQ(line.pathWithTrackingFactor(0), outlines);

    for (double t : {0.1, -0.2, 1.0}) {
        SCOPED_TRACE(t);
        // First run (n = 1, s = 10): its glyph stays; second run (r = 20): n·t·s + j·t·r.
        const std::vector<double> shifts = {0, 1 * t * 10 + 0 * t * 20, 1 * t * 10 + 1 * t * 20};
        pf::Path expected;
        const auto glyphs = glyphsOfLine(line);
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            expected.addPath(glyphs[i].path(), pf::AffineTransform::makeTranslation(shifts[i], 0));
        const pf::Path tracked = line.pathWithTrackingFactor(t);
        ASSERT_EQ(tracked.elementCount(), expected.elementCount());
        const pf::Rect a = box(tracked), b = box(expected);
        EXPECT_NEAR(a.minX(), b.minX(), 1e-9);
        EXPECT_NEAR(a.maxX(), b.maxX(), 1e-9);
        // The last glyph alone: the box's right edge moves by exactly its shift.
        EXPECT_NEAR(box(tracked).maxX() - box(outlines).maxX(), shifts[2], 1e-9);
    }
}

TEST(MVVGTypesetterTest, LeadingMovesEachLineByTheFactorTimesTheHeightsAbove) {
    // Three equal lines: the text's height grows by 2·L·h over the typeset height.
    const MVVGLines lines =
        MVVGTypesetter::linesFromAttributedString(pf::AttributedString("x\nx\nx", attributes("Arial", 10)));
    const double h = lines.lines()[0].lineHeight();
    const pf::Rect plain = box(lines.pathWithLeadingFactor(0, 0));
    for (double leading : {-0.5, 0.25, 1.0}) {
        SCOPED_TRACE(leading);
        const pf::Rect r = box(lines.pathWithLeadingFactor(leading, 0));
        EXPECT_NEAR(r.minY(), plain.minY(), 1e-9);  // the first line never moves
        EXPECT_NEAR(r.height(), plain.height() + 2 * leading * h, 1e-9);
        EXPECT_NEAR(r.width(), plain.width(), 1e-9);
    }
}

TEST(MVVGTypesetterTest, AlignmentPlacesEveryLineByItsOwnWidth) {
    const auto attrs = [](pf::TextAlignment a) { return attributes("Arial", 10, true, a); };
    const MVVGLines wide =
        MVVGTypesetter::linesFromAttributedString(pf::AttributedString("WWWW", attrs(pf::TextAlignment::Left)));
    const pf::Rect left = box(wide.pathWithLeadingFactor(0, 0, pf::TextAlignment::Left));
    const double w = left.width();
    struct Case {
        pf::TextAlignment alignment;
        double shift;
    };
    for (const Case& c : {Case{pf::TextAlignment::Center, -w / 2}, Case{pf::TextAlignment::Right, -w},
                          Case{pf::TextAlignment::Justified, 0}, Case{pf::TextAlignment::Natural, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        const pf::Rect r = box(wide.pathWithLeadingFactor(0, 0, c.alignment));
        EXPECT_NEAR(r.minX(), left.minX() + c.shift, 1e-9);
        EXPECT_NEAR(r.maxX(), left.maxX() + c.shift, 1e-9);
        // The two-factor form reads the alignment from the string's paragraph style.
        const MVVGLines styled =
            MVVGTypesetter::linesFromAttributedString(pf::AttributedString("WWWW", attrs(c.alignment)));
        EXPECT_EQ(styled.pathWithLeadingFactor(0, 0), wide.pathWithLeadingFactor(0, 0, c.alignment));
    }
    // Lines of different widths, centred: each is centred on x = 0 on its own, up to its first
    // glyph's side bearing (the narrow line lies within the wide one).
    const MVVGLines two =
        MVVGTypesetter::linesFromAttributedString(pf::AttributedString("WWWW\nii", attrs(pf::TextAlignment::Center)));
    const pf::Rect both = box(two.pathWithLeadingFactor(0, 0));
    EXPECT_NEAR(both.minX(), left.minX() - w / 2, 1e-9);
    EXPECT_NEAR(both.maxX(), left.minX() + w / 2, 1e-9);
    const pf::Path second = two.lines()[1].pathWithTrackingFactor(0);
    const pf::AffineTransform t = MVVGLines::transformationForPath(second, pf::TextAlignment::Center);
    EXPECT_NEAR(t.tx, -box(second).width() / 2, 1e-12);
    EXPECT_EQ(t.ty, 0);
}

// An emoji is a picture of the colour face's glyph, covering the glyph's ink box at its pen, with
// no outline; the composition moves it with the tracking as it moves outlines, and a line's width
// for its alignment spans its outlines and its pictures.
TEST(MVVGTypesetterTest, EmojiArePicturesPlacedAsOutlinesAreAndCountInALinesWidth) {
    const auto emojiFace = pf::Font::emojiFont(10);
    if (!emojiFace) GTEST_SKIP() << "no colour emoji face is installed";
    const MVVGLines lines = MVVGTypesetter::linesFromAttributedString(
        pf::AttributedString("WW\xF0\x9F\x98\x80\nii", attributes("Arial", 10, true, pf::TextAlignment::Center)));
    ASSERT_EQ(lines.lines().size(), 2u);
    const std::vector<MVVGGlyph> first = glyphsOfLine(lines.lines()[0]);
    ASSERT_EQ(first.size(), 3u);
    const MVVGGlyph& emoji = first[2];
    ASSERT_TRUE(emoji.hasPicture());
    EXPECT_TRUE(emoji.font().hasColorGlyphs());
    EXPECT_TRUE(emoji.path().isEmpty());
    EXPECT_FALSE(first[0].hasPicture());
    const pf::Rect ink = emoji.font().inkBoundsForGlyph(emoji.glyphIndex());
    EXPECT_EQ(emoji.picture().rect, ink.offsetBy(emoji.baselineOrigin().x, emoji.baselineOrigin().y));
    ASSERT_TRUE(emoji.picture().image);
    EXPECT_NEAR(emoji.picture().image->size().width / emoji.picture().image->size().height,
                ink.width() / ink.height(), 0.02);

    for (double t : {0.0, 0.3}) {
        SCOPED_TRACE(t);
        const MVVGComposition composed = lines.composedWithLeadingFactor(0, t);
        ASSERT_EQ(composed.pictures.size(), 1u);
        EXPECT_EQ(composed.path, lines.pathWithLeadingFactor(0, t));
        // The first line, outlines and picture, is centred on x = 0 as one; the picture moved by
        // the tracking of the two glyphs before it.
        const pf::Path outlines = lines.lines()[0].pathWithTrackingFactor(t);
        const pf::Rect picture = emoji.picture().rect.offsetBy(2 * t * 10, 0);
        const pf::Rect extent = outlines.controlPointBoundingBox().unionWith(picture);
        const double shift = -extent.width() / 2;
        EXPECT_NEAR(composed.pictures[0].rect.minX(), picture.minX() + shift, 1e-9);
        EXPECT_NEAR(composed.pictures[0].rect.width(), picture.width(), 1e-9);
        EXPECT_NEAR(composed.bounds().maxX() - composed.bounds().minX(), extent.width(), 1e-9);
    }
}

TEST(MVVGTypesetterTest, GlyphReplacementKeepsTheShapeAndRefusesGlyphsThatBreakARun) {
    const MVVGLines lines =
        MVVGTypesetter::linesFromAttributedString(pf::AttributedString("ab\ncd", attributes("Arial", 10)));
    EXPECT_EQ(lines.linesWithGlyphsTransformedUsingBlock([](const MVVGGlyph& g) { return g; }), lines);

    // Outlines exchanged (the meme caption's use): index, font and origin kept.
    const MVVGLines boxes = lines.linesWithGlyphsTransformedUsingBlock([](const MVVGGlyph& g) {
        return MVVGGlyph(pf::Path::withRect(pf::Rect::make(g.baselineOrigin().x, g.baselineOrigin().y - 1, 1, 1)),
                         g.glyphIndex(), g.font(), g.baselineOrigin());
    });
    EXPECT_FALSE(boxes == lines);
    EXPECT_EQ(boxes.lines().size(), 2u);
    EXPECT_EQ(boxes.attributedString(), lines.attributedString());

    const auto failure = [&](const std::function<MVVGGlyph(const MVVGGlyph&)>& block) -> std::string {
        try {
            lines.linesWithGlyphsTransformedUsingBlock(block);
        } catch (const MVInvalidArgumentException& e) {
            return e.reason();
        }
        return "no exception";
    };
    bool first = true;
    const std::string otherFont = failure([&](const MVVGGlyph& g) {
        const bool change = !first;
        first = false;
        return change ? MVVGGlyph(g.path(), g.glyphIndex(), pf::Font::withName("DejaVu Sans", 10), g.baselineOrigin())
                      : g;
    });
    EXPECT_NE(otherFont.find("Glyph of different fonts (DejaVu Sans vs. Arial) within the same run."),
              std::string::npos)
        << otherFont;
    first = true;
    const std::string otherBaseline = failure([&](const MVVGGlyph& g) {
        const bool change = !first;
        first = false;
        return change ? MVVGGlyph(g.path(), g.glyphIndex(), g.font(), {g.baselineOrigin().x, 2.5}) : g;
    });
    EXPECT_NE(otherBaseline.find("Vertical baseline origin (2.5) of glyph with index"), std::string::npos)
        << otherBaseline;
    EXPECT_NE(otherBaseline.find("does not match required vertical baseline origin (0)."), std::string::npos)
        << otherBaseline;

    EXPECT_THROW(MVVGGlyphRun({}), MVInvalidArgumentException);
    EXPECT_THROW(MVVGLines({}, pf::AttributedString()), MVInvalidArgumentException);
    EXPECT_THROW(lines.linesWithGlyphsTransformedUsingBlock({}), MVInvalidArgumentException);
}

TEST(MVVGTypesetterTest, TypesettingOnWorkerThreadsGivesTheSameLines) {
    // Text objects are also loaded on the asset operations' worker threads.
    const pf::AttributedString text("Long press\nto edit", attributes("Arial", 1, false, pf::TextAlignment::Center));
    const MVVGLines here = MVVGTypesetter::linesFromAttributedString(text);
    std::vector<std::future<MVVGLines>> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(
            std::async(std::launch::async, [&] { return MVVGTypesetter::linesFromAttributedString(text); }));
    for (auto& r : results) EXPECT_EQ(r.get(), here);
}
