#pragma once

#include <vector>

#include "MVEngine/vg/MVVGGlyph.h"

// Consecutive glyphs of one font on one baseline, in visual order. Built from at least one glyph,
// all of the first glyph's font and baseline y (parameter assertions otherwise: a replacement of
// glyphs must keep both). An immutable value; runs compare by their glyphs.
class MVVGGlyphRun {
public:
    explicit MVVGGlyphRun(std::vector<MVVGGlyph> glyphs);

    const std::vector<MVVGGlyph>& glyphs() const { return glyphs_; }
    // Of the first glyph.
    const pf::Font& font() const { return glyphs_.front().font(); }
    pf::Point baselineOrigin() const { return glyphs_.front().baselineOrigin(); }

    // Every glyph's outline, the k-th moved right by k × tracking × the font's point size:
    // tracking is measured in ems.
    pf::Path pathWithTrackingFactor(double trackingFactor) const;

    static void validateGlyphs(const std::vector<MVVGGlyph>& glyphs);

    bool operator==(const MVVGGlyphRun& other) const { return glyphs_ == other.glyphs_; }

private:
    std::vector<MVVGGlyph> glyphs_;
};
