#pragma once

#include <vector>

#include "MVEngine/vg/MVVGGlyphRun.h"

// One typeset line: its glyph runs, all on one baseline (parameter assertion otherwise), possibly
// none. The baseline origin is the first run's, (NaN, NaN) without runs. The line height is the
// largest line height (ascender − descender + leading) of the runs' fonts; a line without glyphs
// (a blank line of a text) has the height it is given, 0 unless the typesetter gives its font's.
// An immutable value; lines compare by their runs and height.
class MVVGLine {
public:
    explicit MVVGLine(std::vector<MVVGGlyphRun> glyphRuns, double blankLineHeight = 0);

    const std::vector<MVVGGlyphRun>& glyphRuns() const { return glyphRuns_; }
    pf::Point baselineOrigin() const;
    double lineHeight() const { return lineHeight_; }

    // The runs' paths for the tracking, each run after the first moved right by the tracking its
    // glyphs before it added: the first glyph of a line stays in place.
    pf::Path pathWithTrackingFactor(double trackingFactor) const;
    // The pictures of the colour glyphs, each moved right as the outlines are.
    std::vector<MVVGPicture> picturesWithTrackingFactor(double trackingFactor) const;

    static void validateRuns(const std::vector<MVVGGlyphRun>& glyphRuns);
    double lineHeightFromRuns() const;

    bool operator==(const MVVGLine& other) const {
        return glyphRuns_ == other.glyphRuns_ && lineHeight_ == other.lineHeight_;
    }

private:
    std::vector<MVVGGlyphRun> glyphRuns_;
    double lineHeight_ = 0;
};
