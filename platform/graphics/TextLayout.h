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

// Glyphs of one font and colour on one line, in visual order.
struct GlyphRun {
    Font font;
    Color color;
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
    // Largest ascender, descender (as a positive depth) and leading of the line's fonts.
    double ascent = 0, descent = 0, leading = 0;
    // Byte range of the line in the string, with its trailing spaces and line break.
    std::size_t start = 0, length = 0;
};

// An attributed string shaped with HarfBuzz and broken into lines.
//
// Lines break at the string's line and paragraph separators and, when the width is bounded,
// wherever Unicode's line-breaking rules allow (ICU) so that each line fits; a word longer than
// the width is broken between characters. White space at the end of a line hangs: it takes no
// width. The first baseline lies one ascent below the top; each next one lies the previous
// line's descent, leading and paragraph line spacing, then its own ascent, further down. Lines
// are aligned within the width, or within the widest line when the width is unbounded. Text is
// set left to right.
class TextLayout {
public:
    static constexpr double Unbounded = std::numeric_limits<double>::infinity();

    explicit TextLayout(const AttributedString& text, double width = Unbounded);

    const std::vector<TextLine>& lines() const { return lines_; }
    // Widest line by the height from the top to the bottom of the last line (its leading
    // included).
    Size size() const { return size_; }

    // Every glyph outline at its place, in layout coordinates.
    Path path() const;
    // Fills the glyphs in their run colours with the layout's top-left corner at `origin`.
    void draw(BitmapContext& context, Point origin = {}) const;
    // The same for the lines that reach into `area` (user space) only, so that a long text
    // shown through a small view costs what the view shows.
    void draw(BitmapContext& context, Point origin, const Rect& area) const;

private:
    std::vector<TextLine> lines_;
    Size size_;
};

}  // namespace pf
