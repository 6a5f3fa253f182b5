#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"

namespace pf {

class BitmapContext;

// Glyphs of one font, colour and direction on one line, in visual order (left to right on the
// line): in a right-to-left run that is the reverse of the order of their characters.
struct GlyphRun {
    Font font;
    Color color;
    bool rightToLeft = false;
    std::vector<std::uint32_t> glyphs;
    // Pen position of each glyph relative to the line's origin (y down), and its advance (with
    // the run's kerning in it).
    std::vector<Point> positions;
    std::vector<double> advances;
    // Byte index in the string of the character each glyph comes from.
    std::vector<std::size_t> characterIndices;

    double width() const;
};

struct TextLine {
    std::vector<GlyphRun> runs;
    // The left end of the baseline, in layout coordinates (top-left origin, y down).
    Point origin;
    // Width of the glyphs without trailing white space.
    double width = 0;
    // Largest ascender, descender (as a positive depth) and leading of the line's fonts; the
    // ascent and descent reach further where the line's ink does (stacked marks).
    double ascent = 0, descent = 0, leading = 0;
    // Byte range of the line in the string, with its trailing spaces and line break.
    std::size_t start = 0, length = 0;
    // The direction of the line's paragraph (its first strong character's).
    bool rightToLeft = false;

    // Where a caret stands before the character at the byte index `position` of the string, in
    // line coordinates (x from the line's origin): at the leading edge of that character's
    // glyphs, their right edge in right-to-left text; after the line's last character, at that
    // character's trailing edge. A position within a cluster of characters that shape as one
    // (a ligature, a conjunct) stands before the next cluster.
    double caretOffset(std::size_t position) const;
    // The horizontal spans, left to right, that the characters of a byte range cover on the
    // line (a range that crosses a change of direction covers several), within the line's
    // visible width.
    std::vector<std::pair<double, double>> rangeOffsets(std::size_t from, std::size_t to) const;
    // The character boundary (a byte index) nearest to a point at `x` in line coordinates; the
    // end of the line (start + length) beyond its last character.
    std::size_t positionAtOffset(double x) const;

    // The box of the line's ink in layout coordinates: marks stacked over or under letters may
    // reach past the ascent and descent. The null rect for a line without ink.
    Rect inkBounds() const;
};

// The alignment that a paragraph's lines take: Natural (and Justified) follow the direction of
// the paragraph.
TextAlignment resolvedAlignment(TextAlignment alignment, bool rightToLeft);

// An attributed string shaped with HarfBuzz and broken into lines.
//
// Each paragraph takes the direction of its first strong character; its characters' embedding
// levels come from the Unicode bidirectional algorithm (ICU), and runs of one level, script and
// font are shaped with that direction and script and laid out in visual order. Fonts are chosen
// per cluster (a base character with its marks, joiners, selectors and skin tones): a cluster the
// run's font cannot draw whole is set in a face that has all of it (Font::fallbackForCluster), and
// every emoji in the colour emoji face (Font::emojiFont). Shared punctuation and spaces stay in
// the fallback face of the word they follow when it has them, so that a word keeps one face.
//
// Lines break at the string's line and paragraph separators and, when the width is bounded,
// wherever Unicode's line-breaking rules allow (ICU) so that each line fits; a word longer than
// the width is broken between characters. White space at the end of a line hangs: it takes no
// width. The first baseline lies one ascent below the top; each next one lies the previous
// line's descent, leading and paragraph line spacing, then its own ascent, further down. A line's
// ascent and descent are its faces' or, where its ink reaches further, its ink's, so that no two
// lines' ink meets. Lines
// are aligned within the width, or within the widest line when the width is unbounded; natural
// alignment follows the paragraph's direction.
class TextLayout {
public:
    static constexpr double Unbounded = std::numeric_limits<double>::infinity();

    // What the glyphs may be: any (emoji as colour pictures), or outlines only, for those who
    // fill and stroke the glyphs' paths (vector text objects): emoji are then set in outline faces.
    enum class Glyphs { Any, OutlinesOnly };

    explicit TextLayout(const AttributedString& text, double width = Unbounded, Glyphs glyphs = Glyphs::Any);

    const std::vector<TextLine>& lines() const { return lines_; }
    // Widest line by the height from the top to the bottom of the last line (its leading
    // included).
    Size size() const { return size_; }

    // The box of every line's ink, in layout coordinates (the null rect when nothing has ink);
    // it may reach outside (0, 0, size).
    Rect inkBounds() const;

    // Every glyph outline at its place, in layout coordinates (colour glyphs have none).
    Path path() const;
    // Fills the glyphs in their run colours with the layout's top-left corner at `origin`; colour
    // glyphs (emoji) are drawn in their own colours.
    void draw(BitmapContext& context, Point origin = {}) const;
    // The same for the lines that reach into `area` (user space) only, so that a long text
    // shown through a small view costs what the view shows.
    void draw(BitmapContext& context, Point origin, const Rect& area) const;
    // The first `count` lines only, all of their ink.
    void drawLines(BitmapContext& context, Point origin, std::size_t count) const;

private:
    static void drawLine(BitmapContext& context, const TextLine& line);

    std::vector<TextLine> lines_;
    Size size_;
};

}  // namespace pf
