/*
 * Holds glyphs that share a font and a baseline, checks this once on construction, and joins their
 * outlines with tracking applied.
 */
#include "MVEngine/vg/MVVGGlyphRun.h"

#include "MVKit/MVAssert.h"

MVVGGlyphRun::MVVGGlyphRun(std::vector<MVVGGlyph> glyphs) : glyphs_(std::move(glyphs)) {
    // The check reads the member, since the parameter has been moved from by now.
    validateGlyphs(glyphs_);
}

void MVVGGlyphRun::validateGlyphs(const std::vector<MVVGGlyph>& glyphs) {
    // This must come first: front() on an empty vector is undefined.
    MVParameterAssert(!glyphs.empty(), "glyphs.count > 0");
    const MVVGGlyph& first = glyphs.front();
    for (const MVVGGlyph& glyph : glyphs) {
        MVParameterAssert(glyph.font() == first.font(), "Glyph of different fonts (%s vs. %s) within the same run.",
                          glyph.font().fontName().c_str(), first.font().fontName().c_str());
        MVParameterAssert(glyph.baselineOrigin().y == first.baselineOrigin().y,
                          "Vertical baseline origin (%g) of glyph with index %d of font %s does not match required "
                          "vertical baseline origin (%g).",
                          glyph.baselineOrigin().y, static_cast<int>(glyph.glyphIndex()),
                          glyph.font().fontName().c_str(), first.baselineOrigin().y);
    }
}

pf::Path MVVGGlyphRun::pathWithTrackingFactor(double trackingFactor) const {
    pf::Path path;
    const double size = font().pointSize();
    for (std::size_t k = 0; k < glyphs_.size(); ++k) {
        // The first glyph stays in place. At 12 points with a tracking of 0.1, the third (k = 2)
        // moves 2 × 0.1 × 12 = 2.4 points.
        const double dx = (static_cast<double>(k) * trackingFactor) * size;
        path.addPath(glyphs_[k].path(), pf::AffineTransform::makeTranslation(dx, 0));
    }
    return path;
}
