/*
 * Composes typeset lines into one path and a list of pictures. The path and composing overloads
 * all end in the one composing function that takes an alignment, which is read from the string
 * when the caller gives none. That function has each line apply the tracking, measures the result,
 * shifts it sideways by its own width and stacks it below the lines before it. Nothing composed is
 * stored, so each call walks the lines again.
 */
#include "MVEngine/vg/MVVGLines.h"

#include "MVKit/MVAssert.h"

MVVGLines::MVVGLines(std::vector<MVVGLine> lines, pf::AttributedString attributedString)
    : lines_(std::move(lines)), attributedString_(std::move(attributedString)) {
    // Checks the member, since the parameter has been moved from by now.
    validateLines(lines_);
}

void MVVGLines::validateLines(const std::vector<MVVGLine>& lines) {
    MVParameterAssert(!lines.empty(), "lines.count > 0");
}

pf::Rect MVVGComposition::bounds() const {
    pf::Rect box = path.isEmpty() ? pf::Rect::null() : path.controlPointBoundingBox();
    // The first picture replaces a null box instead of being joined to it, so a text of pictures
    // alone gets just their box.
    for (const MVVGPicture& picture : pictures) box = box.isNull() ? picture.rect : box.unionWith(picture.rect);
    return box;
}

namespace {

pf::TextAlignment alignmentOfString(const pf::AttributedString& string) {
    return string.empty() ? pf::TextAlignment::Left : string.attributesAt(0).paragraphStyle.alignment;
}

}  // namespace

pf::Path MVVGLines::pathWithLeadingFactor(double leadingFactor, double trackingFactor) const {
    return pathWithLeadingFactor(leadingFactor, trackingFactor, alignmentOfString(attributedString_));
}

pf::Path MVVGLines::pathWithLeadingFactor(double leadingFactor, double trackingFactor,
                                          pf::TextAlignment alignment) const {
    return composedWithLeadingFactor(leadingFactor, trackingFactor, alignment).path;
}

MVVGComposition MVVGLines::composedWithLeadingFactor(double leadingFactor, double trackingFactor) const {
    return composedWithLeadingFactor(leadingFactor, trackingFactor, alignmentOfString(attributedString_));
}

MVVGComposition MVVGLines::composedWithLeadingFactor(double leadingFactor, double trackingFactor,
                                                     pf::TextAlignment alignment) const {
    MVVGComposition composition;
    double y = 0;
    for (const MVVGLine& line : lines_) {
        MVVGComposition composedLine{line.pathWithTrackingFactor(trackingFactor),
                                     line.picturesWithTrackingFactor(trackingFactor)};
        // The tracking is already in the outlines here, so it counts towards the width. Pictures
        // widen the box: outlines from 0 to 30 and a picture from 30 to 50 give 50, and Center
        // moves the line by -25.
        const pf::AffineTransform align =
            composedLine.pictures.empty() ? transformationForPath(composedLine.path, alignment)
                                          : transformationForWidth(composedLine.bounds().width(), alignment);
        // First down by the leading, then along the line by the alignment.
        const pf::AffineTransform place = pf::AffineTransform::makeTranslation(0, y).concatenating(align);
        composition.path.addPath(composedLine.path, place);
        for (MVVGPicture& picture : composedLine.pictures) {
            picture.rect = place.applyToRect(picture.rect);
            composition.pictures.push_back(std::move(picture));
        }
        // Added after placing, so the first line stays at y = 0 and the last height moves nothing.
        // Heights 20, 30 and 10 with a factor of 1.5 put the lines at 0, 30 and 75.
        y += line.lineHeight() * leadingFactor;
    }
    return composition;
}

pf::AffineTransform MVVGLines::transformationForPath(const pf::Path& path, pf::TextAlignment alignment) {
    // The box of every stored point, control points included, as for fitting a path into a
    // rectangle (MVCGPathCreateCopyFittingRect); glyph outlines have points at their extremes, so
    // it is the outline's own box, found without solving for curve extremes.
    return transformationForWidth(path.isEmpty() ? 0 : path.controlPointBoundingBox().width(), alignment);
}

pf::AffineTransform MVVGLines::transformationForWidth(double width, pf::TextAlignment alignment) {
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
        // A line without runs has no fonts to give a height, so its old one is carried over. The
        // source line is asked, as the new runs are being moved from.
        lines.emplace_back(std::move(runs), line.glyphRuns().empty() ? line.lineHeight() : 0);
    }
    return MVVGLines(std::move(lines), attributedString_);
}
