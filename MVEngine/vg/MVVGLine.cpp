#include "MVEngine/vg/MVVGLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MVKit/MVAssert.h"

MVVGLine::MVVGLine(std::vector<MVVGGlyphRun> glyphRuns, double blankLineHeight) : glyphRuns_(std::move(glyphRuns)) {
    validateRuns(glyphRuns_);
    lineHeight_ = glyphRuns_.empty() ? std::max(0.0, blankLineHeight) : lineHeightFromRuns();
}

void MVVGLine::validateRuns(const std::vector<MVVGGlyphRun>& glyphRuns) {
    for (const MVVGGlyphRun& run : glyphRuns)
        MVParameterAssert(run.baselineOrigin().y == glyphRuns.front().baselineOrigin().y,
                          "run.baselineOrigin.y == firstRun.baselineOrigin.y");
}

pf::Point MVVGLine::baselineOrigin() const {
    if (glyphRuns_.empty()) {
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
    pf::Path path;
    double offset = 0;
    for (const MVVGGlyphRun& run : glyphRuns_) {
        path.addPath(run.pathWithTrackingFactor(trackingFactor), pf::AffineTransform::makeTranslation(offset, 0));
        offset += static_cast<double>(run.glyphs().size()) * trackingFactor * run.font().pointSize();
    }
    return path;
}
