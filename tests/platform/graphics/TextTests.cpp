/*
 * Checks font lookup, glyph outlines, line layout, attributed runs and drawing against independent
 * measures: FreeType and HarfBuzz called directly on the same font file, or arithmetic on known
 * metrics. The layout tests build an AttributedString from attributesOf, hand it to TextLayout and
 * read back lines, runs and the combined path. The wrapping and alignment tests derive their
 * limits and expected positions from widthOf, an unbounded layout of the same font. Expected file
 * and family names tie the lookups to faces installed on the machine.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include <filesystem>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <harfbuzz/hb-ft.h>
#include <harfbuzz/hb.h>
#include <mutex>
#include <opencv2/core.hpp>
#include <thread>

#include "platform/foundation/LogSink.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"

namespace {

using pf::AttributedString;
using pf::Font;
using pf::TextAttributes;
using pf::TextLayout;

// Sets the font and leaves the other attributes at their defaults, so a test can copy the result
// and change one field to see its effect alone.
TextAttributes attributesOf(const Font& font) {
    TextAttributes a;
    a.font = font;
    return a;
}

// Lays the text out without a width limit and reads the first line, so text after a newline is not
// measured. Empty text gives no lines, and at(0) then throws.
double widthOf(const std::string& text, const Font& font) {
    return TextLayout(AttributedString(text, attributesOf(font))).lines().at(0).width;
}

TEST(Font, ApplicationNamesMapToFreeFaces) {
    struct Case {
        const char* name;
        const char* file;
        const char* family;
    };
    // Several requested names may share one file: Calibri-Light and Neris-Light both lead to
    // Lato-Light.ttf.
    const Case cases[] = {
        {"Calibri", "Carlito-Regular.ttf", "Carlito"},
        {"Calibri-Bold", "Carlito-Bold.ttf", "Carlito"},
        {"Calibri-Italic", "Carlito-Italic.ttf", "Carlito"},
        {"Calibri-Light", "Lato-Light.ttf", "Lato"},
        {"Calibri-LightItalic", "Lato-LightItalic.ttf", "Lato"},
        {"Neris-Light", "Lato-Light.ttf", "Lato"},
        {"Impact", "BebasNeue-Regular.otf", "Bebas Neue"},
        {"Arial", "LiberationSans-Regular.ttf", "Liberation Sans"},
        // Names of installed faces work as they are: PostScript names, then families.
        {"LiberationSans-Bold", "LiberationSans-Bold.ttf", "Liberation Sans"},
        {"DejaVu Serif", "DejaVuSerif.ttf", "DejaVu Serif"},
    };
    for (const auto& c : cases) {
        const Font font = Font::withName(c.name, 17);
        // A mapped substitute does not count as a fallback; the flag is for names that lead to no
        // face at all.
        EXPECT_FALSE(font.isFallback()) << c.name;
        EXPECT_EQ(std::filesystem::path(font.filePath()).filename(), c.file) << c.name;
        EXPECT_EQ(font.familyName(), c.family) << c.name;
        // The font keeps the name it was asked for, while familyName tells which face was found:
        // Calibri here reports the family Carlito.
        EXPECT_EQ(font.fontName(), c.name);
        EXPECT_EQ(font.pointSize(), 17);
        EXPECT_GT(font.ascender(), 0) << c.name;
        EXPECT_LT(font.descender(), 0) << c.name;
        // The descender is negative, so subtracting it adds its depth: an ascender of 15, a
        // descender of -4 and a leading of 1 give a line height of 20.
        EXPECT_DOUBLE_EQ(font.lineHeight(), font.ascender() - font.descender() + font.leading());
    }
    // Metrics scale with the size.
    EXPECT_DOUBLE_EQ(Font::withName("Calibri", 34).ascender(), 2 * Font::withName("Calibri", 17).ascender());
    // Fonts compare by value, so two separate lookups with the same name and size are equal and a
    // different size alone makes them differ.
    EXPECT_EQ(Font::withName("Calibri", 12), Font::withName("Calibri", 12));
    EXPECT_NE(Font::withName("Calibri", 12), Font::withName("Calibri", 13));
}

TEST(Font, MissingFontFallsBackToTheDefaultFaceAndSaysSoOnce) {
    std::vector<std::string> messages;
    std::mutex m;
    // The sink writes to the locals above by reference, under a lock in case messages come from
    // more than one thread. Other levels are ignored, so they cannot upset the count.
    auto previous = pf::setLogSink([&](pf::LogLevel level, std::string_view message) {
        std::lock_guard lock(m);
        if (level == pf::LogLevel::Warning) messages.emplace_back(message);
    });
    const Font font = Font::withName("NoSuchFace-Condensed", 10);
    // A second size under the same name shows that the warning is given per name and not per size.
    const Font again = Font::withName("NoSuchFace-Condensed", 20);
    // The earlier sink goes back before the checks: a failed ASSERT returns at once, and the sink
    // must not outlive the vector and mutex it refers to.
    pf::setLogSink(std::move(previous));

    EXPECT_TRUE(font.isFallback());
    EXPECT_EQ(font.fontName(), "NoSuchFace-Condensed");
    EXPECT_EQ(font.familyName(), "DejaVu Sans");
    EXPECT_EQ(std::filesystem::path(font.filePath()).filename(), "DejaVuSans.ttf");
    EXPECT_TRUE(again.isFallback());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("NoSuchFace-Condensed"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("DejaVu Sans"), std::string::npos) << messages[0];
    // The fallback still sets text.
    EXPECT_GT(widthOf("abc", font), 0);
    // A default font uses the same face as the fallback but is not marked as one, because no
    // requested name went missing.
    EXPECT_FALSE(Font().isFallback());
    EXPECT_EQ(Font().familyName(), "DejaVu Sans");
}

// HarfBuzz's own shaping of the same file through FreeType, in font units.
struct Reference {
    std::vector<std::uint32_t> glyphs;
    // Sum of the horizontal advances, scaled to the font's point size before it is returned.
    double advance = 0;
};

// Shapes the text on a face opened afresh from the font's file, so nothing but the path and the
// point size comes from the code under test. The checks are EXPECT because gtest's ASSERT macros
// return without a value and do not compile in a function that returns one.
Reference shapeWithFreeType(const Font& font, const std::string& text) {
    FT_Library library;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    EXPECT_EQ(FT_New_Face(library, font.filePath().c_str(), 0, &face), 0);
    // One pixel per font unit, unhinted: advances are exact font units (in 26.6).
    FT_Set_Char_Size(face, 0, face->units_per_EM * 64, 72, 72);
    // Created after the size is set, since HarfBuzz takes its scale from the face at this point.
    // The font holds its own reference to the face.
    hb_font_t* hb = hb_ft_font_create_referenced(face);
    // Hinting could round the advances to whole pixels, and embedded bitmaps bring metrics of
    // their own.
    hb_ft_font_set_load_flags(hb, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    hb_buffer_t* buffer = hb_buffer_create();
    // Offset 0 and length -1 take the whole text as the item to shape.
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    // Fills in script, direction and language from the text; hb_shape needs the direction to be
    // set.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hb, buffer, nullptr, 0);
    unsigned n = 0;
    // Both arrays belong to the buffer and have n entries, so they are read before it is
    // destroyed.
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    Reference ref;
    for (unsigned i = 0; i < n; ++i) {
        // After shaping, codepoint holds a glyph index and no longer a Unicode value.
        ref.glyphs.push_back(info[i].codepoint);
        // Positions are in 26.6 fixed point: 72896 / 64 is an advance of 1139 font units.
        ref.advance += pos[i].x_advance / 64.0;
    }
    // Converts font units to points: with 2048 units per em, an advance of 2048 at size 37 becomes
    // 37. It reads the face, so it comes before the release below.
    ref.advance *= font.pointSize() / face->units_per_EM;
    hb_buffer_destroy(buffer);
    hb_font_destroy(hb);
    // The library goes last, because FT_Done_FreeType also destroys faces still open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ref;
}

// The text has pairs that fonts commonly kern, such as AV and To, and an fl that may become a
// ligature, so adding up the advances of single characters would not be enough to pass.
TEST(TextLayout, ShapedAdvanceAndGlyphsMatchHarfBuzzThroughFreeType) {
    const std::string text = "Quarvel: AVAWAY, To fly (1234)!";
    for (const char* name : {"Calibri", "Calibri-LightItalic", "Impact", "Arial", "DejaVu Sans"}) {
        const Font font = Font::withName(name, 37);
        const TextLayout layout(AttributedString(text, attributesOf(font)));
        ASSERT_EQ(layout.lines().size(), 1u) << name;
        const pf::TextLine& line = layout.lines()[0];
        // One font and one colour give a single run, so runs[0] holds the glyphs of the whole
        // line.
        ASSERT_EQ(line.runs.size(), 1u) << name;
        const Reference ref = shapeWithFreeType(font, text);
        EXPECT_EQ(line.runs[0].glyphs, ref.glyphs) << name;
        // The tolerance is relative: an advance of 500 may differ by 5e-7.
        EXPECT_NEAR(line.width, ref.advance, 1e-9 * ref.advance) << name;
        EXPECT_NEAR(line.runs[0].width(), ref.advance, 1e-9 * ref.advance) << name;
        // The outlines span the advance, less the side bearings of the ends.
        const pf::Rect box = layout.path().boundingBox();
        EXPECT_GT(box.width(), 0.9 * ref.advance) << name;
        EXPECT_LT(box.maxX(), ref.advance + 0.1 * font.pointSize()) << name;
        // Layout coordinates grow downwards and origin.y is the baseline, so glyph tops have
        // smaller y values. At 37 points they must reach more than 18.5 above it.
        EXPECT_LT(box.minY(), line.origin.y - 0.5 * font.pointSize()) << name << ": glyphs rise above the baseline";
    }
}

// Compares outlines point for point in extent, contour count and advance with what FreeType loads
// from the same file.
TEST(Font, GlyphOutlinesAreFreeTypesOutlines) {
    for (const char* name : {"Calibri", "Impact"}) {  // quadratic and cubic outlines
        const Font font = Font::withName(name, 1000);
        FT_Library library;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(library, font.filePath().c_str(), 0, &face), 0);
        // Points per font unit at size 1000: 0.48828125 for an em of 2048 units.
        const double scale = 1000.0 / face->units_per_EM;
        for (char c : std::string("AgQ&8")) {
            const std::uint32_t glyph = font.glyphForCharacter(static_cast<unsigned char>(c));
            // Glyph 0 is the missing-glyph shape; without this check both sides could agree on the
            // wrong outline.
            ASSERT_NE(glyph, 0u) << name << " " << c;
            // FT_LOAD_NO_SCALE leaves outline and metrics in font units, so both are multiplied by
            // scale below.
            ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE), 0);
            FT_BBox cbox;
            // The control box includes off-curve points, so it is compared with
            // controlPointBoundingBox and not with the tighter boundingBox.
            FT_Outline_Get_CBox(&face->glyph->outline, &cbox);
            const pf::Path path = font.pathForGlyph(glyph);
            const pf::Rect box = path.controlPointBoundingBox();
            EXPECT_NEAR(box.minX(), cbox.xMin * scale, 1e-6) << name << " " << c;
            EXPECT_NEAR(box.maxX(), cbox.xMax * scale, 1e-6) << name << " " << c;
            EXPECT_NEAR(box.minY(), cbox.yMin * scale, 1e-6) << name << " " << c;
            EXPECT_NEAR(box.maxY(), cbox.yMax * scale, 1e-6) << name << " " << c;
            int closes = 0;
            // The comparison adds 1 for a closing element and 0 for others.
            for (const auto& e : path) closes += e.type == pf::PathElementType::CloseSubpath;
            EXPECT_EQ(closes, face->glyph->outline.n_contours) << name << " " << c << ": every contour is closed";
            EXPECT_NEAR(font.advanceForGlyph(glyph), face->glyph->metrics.horiAdvance * scale, 1e-9);
        }
        // A y-down transform turns the outline over the baseline.
        const std::uint32_t a = font.glyphForCharacter('A');
        // The matrix maps y to -y, so the lowest point becomes the largest y: a box from -10 to
        // 700 turns into one from -700 to 10.
        const pf::Rect down = font.pathForGlyph(a, pf::AffineTransform{1, 0, 0, -1, 0, 0}).controlPointBoundingBox();
        EXPECT_NEAR(down.maxY(), -font.pathForGlyph(a).controlPointBoundingBox().minY(), 1e-9);
        EXPECT_TRUE(font.pathForGlyph(font.glyphForCharacter(' ')).isEmpty());
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
}

TEST(TextLayout, RunAttributesKerningAndLigatures) {
    const Font font = Font::withName("Calibri", 20);
    TextAttributes kerned = attributesOf(font);
    kerned.kerning = 2;
    // Three characters at 2 points add 6, so the last character is widened too and not just the
    // two gaps.
    EXPECT_NEAR(TextLayout(AttributedString("ABC", kerned)).lines()[0].width, widthOf("ABC", font) + 6, 1e-9)
        << "every character takes the kerning";

    TextAttributes noLigatures = attributesOf(font);
    noLigatures.ligatures = false;
    // Looks at the first run of the first line, so it needs text that is not empty and has one set
    // of attributes.
    const auto glyphsOf = [](const TextLayout& l) { return l.lines()[0].runs[0].glyphs.size(); };
    // Without ligatures the four characters keep four glyphs; with them at least one pair is
    // joined, which gives fewer.
    EXPECT_EQ(glyphsOf(TextLayout(AttributedString("fifl", noLigatures))), 4u);
    EXPECT_LT(glyphsOf(TextLayout(AttributedString("fifl", attributesOf(font)))), 4u);

    // Two fonts and a colour change make three runs on one line, laid end to end.
    AttributedString mixed("Big", attributesOf(Font::withName("Impact", 40)));
    // Red keeps the font of the text before it, so the colour alone must split the run.
    TextAttributes red = attributesOf(font);
    red.color = pf::Color::rgba(1, 0, 0);
    mixed.append("small", attributesOf(font));
    mixed.append("red", red);
    const TextLayout layout(mixed);
    const pf::TextLine& line = layout.lines().at(0);
    ASSERT_EQ(line.runs.size(), 3u);
    EXPECT_EQ(line.runs[0].font.fontName(), "Impact");
    EXPECT_EQ(line.runs[2].color, red.color);
    // Glyph positions count from the start of the line and not of the run, so the second run
    // begins at the first one's width.
    EXPECT_NEAR(line.runs[1].positions[0].x, line.runs[0].width(), 1e-9);
    // Character indices count from the start of the whole string: "Big" takes 0 to 2.
    EXPECT_EQ(line.runs[1].characterIndices[0], 3u);
    EXPECT_DOUBLE_EQ(line.ascent, Font::withName("Impact", 40).ascender()) << "the tallest font sets the line";
    // The origin lies on the baseline, so the first line's y is its ascent below the top of the
    // layout.
    EXPECT_DOUBLE_EQ(line.origin.y, line.ascent);
}

TEST(TextLayout, BreaksLinesToTheWidth) {
    const Font font = Font::withName("DejaVu Sans", 10);
    const TextAttributes a = attributesOf(font);
    struct Case {
        std::string text;
        double width;
        // The text of the expected lines, including the spaces and newline characters that end
        // them.
        std::vector<std::string> lines;
    };
    const double twoWords = widthOf("aaa bbb", font);
    const double sameTwo = widthOf("aaa aaa", font);
    // A width equal to the limit still fits: sameTwo keeps two words together, and 0.01 less
    // breaks after each. "\r\n" is one break, and a newline at the very end closes its line
    // without opening an empty one.
    const std::vector<Case> cases = {
        {"aaa bbb ccc", twoWords + 0.01, {"aaa bbb ", "ccc"}},
        {"aaa aaa aaa", sameTwo - 0.01, {"aaa ", "aaa ", "aaa"}},
        {"aaa aaa aaa", sameTwo, {"aaa aaa ", "aaa"}},
        {"aaa bbb ccc", TextLayout::Unbounded, {"aaa bbb ccc"}},
        {"aaa bbb   ", twoWords + 0.01, {"aaa bbb   "}},                    // trailing spaces hang past the edge
        {"abcdefghij", widthOf("abcde", font) + 0.01, {"abcde", "fghij"}},  // a word too long
        {"a\n\nb", TextLayout::Unbounded, {"a\n", "\n", "b"}},
        {"a\r\nb\n", TextLayout::Unbounded, {"a\r\n", "b\n"}},
        {"Grüße über alles", widthOf("Grüße über", font) + 0.01, {"Grüße über ", "alles"}},
        {"x", 0, {"x"}},  // at least one character per line
    };
    for (const auto& c : cases) {
        const TextLayout layout(AttributedString(c.text, a), c.width);
        std::vector<std::string> got;
        // start and length are byte offsets, as substr needs: "Grüße" has 5 characters but 7
        // bytes.
        for (const auto& line : layout.lines()) got.push_back(c.text.substr(line.start, line.length));
        EXPECT_EQ(got, c.lines) << "\"" << c.text << "\" in " << c.width;
        // At a limit of 0 the one character that must be placed is wider than the limit, so that
        // row is left out of the check below.
        const bool bounded = std::isfinite(c.width) && c.width > 0;
        // The reported width leaves out trailing spaces, so "aaa bbb   " passes although its text
        // is longer than the limit.
        for (const auto& line : layout.lines()) EXPECT_TRUE(!bounded || line.width <= c.width + 1e-9) << c.text;
    }
    const TextLayout wrapped(AttributedString("aaa bbb ccc", a), twoWords + 0.01);
    EXPECT_NEAR(wrapped.lines()[0].width, twoWords, 1e-9) << "the space at the break takes no width";
}

TEST(TextLayout, LineSpacingAndAlignment) {
    const Font font = Font::withName("Calibri", 20);
    TextAttributes a = attributesOf(font);
    const TextLayout plain(AttributedString("a\n\nb", a));
    ASSERT_EQ(plain.lines().size(), 3u);
    EXPECT_DOUBLE_EQ(plain.lines()[0].origin.y, font.ascender());
    EXPECT_TRUE(plain.lines()[1].runs.empty()) << "an empty paragraph is an empty line";
    // The empty line still takes a full line height, and so pushes the next baseline down.
    EXPECT_NEAR(plain.lines()[1].origin.y - plain.lines()[0].origin.y, font.lineHeight(), 1e-9);
    EXPECT_NEAR(plain.lines()[2].origin.y - plain.lines()[1].origin.y, font.lineHeight(), 1e-9);
    EXPECT_NEAR(plain.size().height, 3 * font.lineHeight(), 1e-9);

    a.paragraphStyle.lineSpacing = 5;
    const TextLayout spaced(AttributedString("a\nb", a));
    // Line spacing is added to the line height between baselines, not used in its place.
    EXPECT_NEAR(spaced.lines()[1].origin.y - spaced.lines()[0].origin.y, font.lineHeight() + 5, 1e-9);

    const double w = widthOf("short", font);
    struct Case {
        pf::TextAlignment alignment;
        double x;
    };
    // origin.x is the line's left edge. If w were 40, centring in 100 would give 30 and right
    // alignment 60. For this single line Natural and Justified start at 0, as Left does.
    for (const Case c :
         {Case{pf::TextAlignment::Left, 0}, Case{pf::TextAlignment::Natural, 0}, Case{pf::TextAlignment::Justified, 0},
          Case{pf::TextAlignment::Center, (100 - w) / 2}, Case{pf::TextAlignment::Right, 100 - w}}) {
        a.paragraphStyle.alignment = c.alignment;
        const TextLayout aligned(AttributedString("short", a), 100);
        EXPECT_NEAR(aligned.lines()[0].origin.x, c.x, 1e-9) << static_cast<int>(c.alignment);
    }
    // Without a width, lines align within the widest.
    a.paragraphStyle.alignment = pf::TextAlignment::Right;
    const TextLayout unbounded(AttributedString("short\nmuch longer", a));
    // The short line is moved until its right edge meets that of the longest line, which itself
    // stays at 0.
    EXPECT_NEAR(unbounded.lines()[0].origin.x + unbounded.lines()[0].width, unbounded.size().width, 1e-9);
    EXPECT_DOUBLE_EQ(unbounded.lines()[1].origin.x, 0);

    // Empty text has no lines at all, unlike an empty paragraph between two newlines.
    const TextLayout empty(AttributedString{});
    EXPECT_TRUE(empty.lines().empty());
    EXPECT_EQ(empty.size(), (pf::Size{0, 0}));
    EXPECT_TRUE(empty.path().isEmpty());
}

TEST(AttributedString, RunsCoverTheTextAndMerge) {
    const TextAttributes plain = attributesOf(Font::withName("Calibri", 12));
    TextAttributes bold = attributesOf(Font::withName("Calibri-Bold", 12));
    AttributedString s("one two three", plain);
    // The arguments are a start and a length: 4 and 3 cover "two", bytes 4 to 6, and leave plain
    // runs at 0 to 3 and 7 to 12.
    s.setAttributes(4, 3, bold);
    ASSERT_EQ(s.runs().size(), 3u);
    EXPECT_EQ(s.runs()[1].start, 4u);
    EXPECT_EQ(s.runs()[1].length, 3u);
    EXPECT_EQ(s.attributesAt(5), bold);
    EXPECT_EQ(s.attributesAt(8), plain);
    s.setAttributes(0, 13, plain);
    EXPECT_EQ(s.runs().size(), 1u) << "equal neighbours merge";
    s.setAttributes(2, 9, bold);
    // Bold now covers 2 to 10 and then 0 to 3. The overlap joins into one run of 0 to 10, so plain
    // text resumes at 11.
    s.setAttributes(0, 4, bold);
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.runs()[1].start, 11u);

    // The é takes two bytes, so this text has 3 and offset 1 falls inside a character.
    AttributedString utf8("é!", plain);
    EXPECT_THROW(utf8.setAttributes(1, 1, bold), std::invalid_argument) << "inside the é";
    EXPECT_THROW(utf8.setAttributes(2, 5, bold), std::out_of_range);
    // Offset 3 is the end of the text, and there is no character there to have attributes.
    EXPECT_THROW(utf8.attributesAt(3), std::out_of_range);
}

TEST(TextLayout, DrawsGlyphsWhereTheirOutlinesAre) {
    TextAttributes a = attributesOf(Font::withName("Impact", 40));
    a.color = pf::Color::white();
    const TextLayout layout(AttributedString("HIX", a));
    cv::Mat grey = cv::Mat::zeros(60, 120, CV_8UC1);
    const pf::Point at{10, 5};
    {
        // The context lives in its own block, so it is gone before the pixels are read.
        auto ctx = pf::BitmapContext::withMat(grey).value();
        layout.draw(*ctx, at);
    }
    // The path is moved by the same offset that was given to draw, which puts both in pixel
    // coordinates.
    const pf::Path path = layout.path().transformed(pf::AffineTransform::makeTranslation(at.x, at.y));
    // A negative inset grows the box by a pixel on each side, because antialiasing can touch
    // pixels whose centres lie just outside.
    const pf::Rect box = path.boundingBox().insetBy(-1, -1);
    int inside = 0, insideLit = 0;
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) {
            const std::uint8_t v = grey.at<std::uint8_t>(y, x);
            const pf::Point centre{x + 0.5, y + 0.5};
            if (!box.contains(centre)) {
                ASSERT_EQ(v, 0) << x << "," << y;
                continue;
            }
            // Sampled on a 5 × 5 grid over the pixel: wholly inside the outlines is fully lit,
            // wholly outside is dark (antialiasing may leave a trace where an edge grazes it).
            int samples = 0;
            // Dividing by 4 samples 0, 0.25, 0.5, 0.75 and 1, so the pixel's own edges and corners
            // are included.
            for (int sy = 0; sy <= 4; ++sy)
                for (int sx = 0; sx <= 4; ++sx) samples += path.contains({x + sx / 4.0, y + sy / 4.0});
            // Pixels with 1 to 24 samples inside are partly covered, and their value is not
            // checked.
            if (samples == 25) {
                ++inside;
                insideLit += v >= 250;
            } else if (samples == 0) {
                EXPECT_LT(v, 16) << "outside every outline at " << x << "," << y;
            }
        }
    // Without a minimum, a path containing no whole pixel would pass the next check as 0 == 0.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(insideLit, inside);
}

TEST(TextLayout, LaysOutFromManyThreadsAlike) {
    const AttributedString text("The quick brown fox jumps over the lazy dog, again and again.",
                                attributesOf(Font::withName("Calibri-Light", 14)));
    const TextLayout reference(text, 120);
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes its own element, so no lock is needed, and the
    // values are read after the joins.
    std::vector<int> same(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const TextLayout layout(text, 120);
                // Adds 1 when both the line count and the path match, so a thread that always
                // agrees ends at 20.
                same[t] += layout.lines().size() == reference.lines().size() && layout.path() == reference.path();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(same, (std::vector<int>{20, 20, 20, 20}));
    // Makes sure the text really wraps, so that line breaking is part of what the threads repeat.
    EXPECT_GT(reference.lines().size(), 2u);
}

}  // namespace
