#pragma once

#include <functional>
#include <vector>

#include "MVEngine/vg/MVVGLine.h"
#include "platform/graphics/AttributedString.h"

// A text composed for drawing: the outlines of all its glyphs as one path and the pictures of its
// colour glyphs, in the same coordinates.
struct MVVGComposition {
    pf::Path path;
    std::vector<MVVGPicture> pictures;

    // The box of the path's points (control points included) and of the pictures; null for
    // nothing.
    pf::Rect bounds() const;
};

// A whole typeset text: its lines from top to bottom (at least one; parameter assertion
// otherwise) and the attributed string they were set from, whose paragraph style at the first
// character gives the text's alignment. From it one path of the whole text is composed with a
// leading factor (each line moves down by the factor × the heights of the lines above it), a
// tracking factor (in ems, see MVVGGlyphRun) and an alignment applied per line: a centred line is
// centred on x = 0, a right-aligned one ends at x = 0, any other starts at its glyphs' origin. A
// line's width for its alignment spans its outlines and its pictures.
// An immutable value; two are equal when their lines and strings are.
class MVVGLines {
public:
    MVVGLines(std::vector<MVVGLine> lines, pf::AttributedString attributedString);

    const std::vector<MVVGLine>& lines() const { return lines_; }
    const pf::AttributedString& attributedString() const { return attributedString_; }

    // Aligned by the string's paragraph style at its first character (Left for an empty string).
    pf::Path pathWithLeadingFactor(double leadingFactor, double trackingFactor) const;
    pf::Path pathWithLeadingFactor(double leadingFactor, double trackingFactor, pf::TextAlignment alignment) const;
    // The path above with the pictures of the colour glyphs placed as their outlines would be.
    MVVGComposition composedWithLeadingFactor(double leadingFactor, double trackingFactor) const;
    MVVGComposition composedWithLeadingFactor(double leadingFactor, double trackingFactor,
                                              pf::TextAlignment alignment) const;

    // The same shape with every glyph replaced by the callback's answer; runs and lines are
    // rebuilt, so a replacement must keep its glyph's font and baseline y (parameter assertion).
    MVVGLines linesWithGlyphsTransformedUsingBlock(const std::function<MVVGGlyph(const MVVGGlyph&)>& block) const;

    // The translation that aligns one line's path: by minus half its width for Center, minus its
    // width for Right, none otherwise.
    static pf::AffineTransform transformationForPath(const pf::Path& path, pf::TextAlignment alignment);
    static pf::AffineTransform transformationForWidth(double width, pf::TextAlignment alignment);
    static void validateLines(const std::vector<MVVGLine>& lines);

    bool operator==(const MVVGLines& other) const {
        return lines_ == other.lines_ && attributedString_ == other.attributedString_;
    }

private:
    std::vector<MVVGLine> lines_;
    pf::AttributedString attributedString_;
};
