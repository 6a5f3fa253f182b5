#include "MVEngine/vg/MVVGLines.h"

#include "MVKit/MVAssert.h"

MVVGLines::MVVGLines(std::vector<MVVGLine> lines, pf::AttributedString attributedString)
    : lines_(std::move(lines)), attributedString_(std::move(attributedString)) {
    validateLines(lines_);
}

void MVVGLines::validateLines(const std::vector<MVVGLine>& lines) {
    MVParameterAssert(!lines.empty(), "lines.count > 0");
}

pf::Path MVVGLines::pathWithLeadingFactor(double leadingFactor, double trackingFactor) const {
    const pf::TextAlignment alignment = attributedString_.empty()
                                            ? pf::TextAlignment::Left
                                            : attributedString_.attributesAt(0).paragraphStyle.alignment;
    return pathWithLeadingFactor(leadingFactor, trackingFactor, alignment);
}

pf::Path MVVGLines::pathWithLeadingFactor(double leadingFactor, double trackingFactor,
                                          pf::TextAlignment alignment) const {
    pf::Path path;
    double y = 0;
    for (const MVVGLine& line : lines_) {
        const pf::Path linePath = line.pathWithTrackingFactor(trackingFactor);
        const pf::AffineTransform align = transformationForPath(linePath, alignment);
        // First down by the leading, then along the line by the alignment.
        path.addPath(linePath, pf::AffineTransform::makeTranslation(0, y).concatenating(align));
        y += line.lineHeight() * leadingFactor;
    }
    return path;
}

pf::AffineTransform MVVGLines::transformationForPath(const pf::Path& path, pf::TextAlignment alignment) {
    // The box of every stored point, control points included, as for fitting a path into a
    // rectangle (MVCGPathCreateCopyFittingRect); glyph outlines have points at their extremes, so
    // it is the outline's own box, found without solving for curve extremes.
    const double width = path.isEmpty() ? 0 : path.controlPointBoundingBox().width();
    switch (alignment) {
        case pf::TextAlignment::Center:
            return pf::AffineTransform::makeTranslation(-0.5 * width, 0);
        case pf::TextAlignment::Right:
            return pf::AffineTransform::makeTranslation(-width, 0);
        default:
            return pf::AffineTransform::identity();
    }
}

MVVGLines MVVGLines::linesWithGlyphsTransformedUsingBlock(
    const std::function<MVVGGlyph(const MVVGGlyph&)>& block) const {
    MVParameterAssert(static_cast<bool>(block), "block");
    std::vector<MVVGLine> lines;
    lines.reserve(lines_.size());
    for (const MVVGLine& line : lines_) {
        std::vector<MVVGGlyphRun> runs;
        runs.reserve(line.glyphRuns().size());
        for (const MVVGGlyphRun& run : line.glyphRuns()) {
            std::vector<MVVGGlyph> glyphs;
            glyphs.reserve(run.glyphs().size());
            for (const MVVGGlyph& glyph : run.glyphs()) glyphs.push_back(block(glyph));
            runs.emplace_back(std::move(glyphs));
        }
        lines.emplace_back(std::move(runs), line.glyphRuns().empty() ? line.lineHeight() : 0);
    }
    return MVVGLines(std::move(lines), attributedString_);
}
