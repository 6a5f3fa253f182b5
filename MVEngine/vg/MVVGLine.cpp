/*
 * Joins glyph runs on one baseline into a line, and gives its height, outlines and colour
 * pictures. Outlines and pictures are gathered by two separate walks that must compute the same
 * shifts, or emoji would drift from the letters around them.
 */
#include "MVEngine/vg/MVVGLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MVKit/MVAssert.h"

MVVGLine::MVVGLine(std::vector<MVVGGlyphRun> glyphRuns, double blankLineHeight) : glyphRuns_(std::move(glyphRuns)) {
    validateRuns(glyphRuns_);
    // A line without runs has no font to measure, so the caller's height is used, with a negative
    // one raised to 0.
    lineHeight_ = glyphRuns_.empty() ? std::max(0.0, blankLineHeight) : lineHeightFromRuns();
}

void MVVGLine::validateRuns(const std::vector<MVVGGlyphRun>& glyphRuns) {
    // front() is evaluated only inside the loop, so an empty line passes.
    for (const MVVGGlyphRun& run : glyphRuns)
        MVParameterAssert(run.baselineOrigin().y == glyphRuns.front().baselineOrigin().y,
                          "run.baselineOrigin.y == firstRun.baselineOrigin.y");
}

pf::Point MVVGLine::baselineOrigin() const {
    if (glyphRuns_.empty()) {
        // NaN marks the absent baseline; it equals nothing, itself included, so test for it with
        // std::isnan.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    return glyphRuns_.front().baselineOrigin();
}

double MVVGLine::lineHeightFromRuns() const {
    double height = 0;
    for (const MVVGGlyphRun& run : glyphRuns_) height = std::max(height, run.font().lineHeight());
    return height;
}

pf::Path MVVGLine::pathWithTrackingFactor(double trackingFactor) const {
    // Each run's path with the offset of the runs before it, glyph by glyph: the same as adding
    // the runs' own paths, without copying every outline twice.
    pf::Path path;
    double offset = 0;
    for (const MVVGGlyphRun& run : glyphRuns_) {
        const double size = run.font().pointSize();
        const auto& glyphs = run.glyphs();
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            const double dx = offset + (static_cast<double>(k) * trackingFactor) * size;
            path.addPath(glyphs[k].path(), pf::AffineTransform::makeTranslation(dx, 0));
        }
        // The count includes the last glyph, so tracking also separates runs: 3 glyphs at 10
        // points and 0.1 shift the next run by 3 points.
        offset += static_cast<double>(glyphs.size()) * trackingFactor * size;
    }
    return path;
}

std::vector<MVVGPicture> MVVGLine::picturesWithTrackingFactor(double trackingFactor) const {
    std::vector<MVVGPicture> pictures;
    double offset = 0;
    for (const MVVGGlyphRun& run : glyphRuns_) {
        const double size = run.font().pointSize();
        const auto& glyphs = run.glyphs();
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            // Skipped glyphs still advance k, so a picture after two letters moves by two steps.
            if (!glyphs[k].hasPicture()) continue;
            const double dx = offset + (static_cast<double>(k) * trackingFactor) * size;
            MVVGPicture picture = glyphs[k].picture();
            // The shift is applied to a copy; the glyph keeps its untracked rect and shares the
            // image.
            picture.rect = picture.rect.offsetBy(dx, 0);
            pictures.push_back(std::move(picture));
        }
        offset += static_cast<double>(glyphs.size()) * trackingFactor * size;
    }
    return pictures;
}
