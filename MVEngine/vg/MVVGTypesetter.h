#pragma once

#include <cstdint>
#include <vector>

#include "MVEngine/vg/MVVGLines.h"
#include "platform/graphics/TextLayout.h"

// Turns an attributed string into glyph outlines, on the platform's text layout (HarfBuzz
// shaping, FreeType outlines); emoji are set in the colour emoji face and become pictures
// (MVVGGlyphPictures) placed where their ink lies. The width is unbounded, so lines break only at the string's own
// line and paragraph separators. The typesetter places the lines itself: every line starts at
// x = 0; the first baseline lies at y = 0 and each next one a line height H lower, H being the
// largest ascender − descender + leading of the line's run fonts (of its paragraph's font for a
// blank line). Alignment, tracking and leading are applied later, when MVVGLines composes a path.
//
// Stateless; safe on any thread (text objects are also loaded on worker threads).
class MVVGTypesetter {
public:
    // The empty string gives one line without runs and asks the layout nothing.
    static MVVGLines linesFromAttributedString(const pf::AttributedString& attributedString);

    // The steps of the above.
    static std::vector<pf::Point> originsOfLinesInLayout(const pf::TextLayout& layout);
    static MVVGLines linesInLayout(const pf::TextLayout& layout, const std::vector<pf::Point>& lineOrigins,
                                   const pf::AttributedString& attributedString);
    static MVVGGlyphRun runForGlyphRun(const pf::GlyphRun& run, pf::Point origin);
    // The glyph's outline turned y-down and placed at the baseline origin.
    static MVVGGlyph glyphWithIndex(std::uint16_t glyphIndex, const pf::Font& font, pf::Point baselineOrigin);

    // The height the typesetter gives a line: the largest line height of its run fonts, or the
    // layout's own metrics for a line without glyphs.
    static double heightOfLine(const pf::TextLine& line);
};
