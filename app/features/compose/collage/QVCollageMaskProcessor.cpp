/*
 * Turns a list of cell quads into two textures on the CPU: a separator mask built from shrunken,
 * rounded cells and a cell map built from the full quads. Setters and blank flags only mark the
 * separator mask as out of date; process() draws what is marked and clears the marks. The drawing
 * and the public tight-quad and radius methods share the same geometry helpers, so a caller gets
 * the very shape that is in the mask.
 */
#include "app/features/compose/collage/QVCollageMaskProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVCGPath.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "platform/graphics/BitmapContext.h"

namespace {

// The largest inward offset of at most `offset` that still leaves a valid quad: a cell narrower
// than twice the separator keeps a sliver instead of vanishing.
std::shared_ptr<MVQuad> collageInsetQuad(const std::shared_ptr<const MVQuad>& quad, double offset) {
    // Returns a copy even without an inset, so the caller never holds the cell's own quad.
    if (offset <= 0) return quad->copy();
    if (auto inset = qv_quadFromSimpleQuadWithOffset(quad, -offset)) return inset;
    // Bisects between an inset known to work and one known to fail: offset 10 on a cell 12 wide
    // tries 5, 7.5, 6.25, 5.625 and closes in on 6. `best` starts as the plain copy, so there is a
    // result even if no trial succeeds.
    double valid = 0, invalid = offset;
    std::shared_ptr<MVQuad> best = quad->copy();
    for (int i = 0; i < 40 && invalid - valid > 1e-6; ++i) {
        const double middle = (valid + invalid) / 2;
        if (auto inset = qv_quadFromSimpleQuadWithOffset(quad, -middle)) {
            valid = middle;
            best = inset;
        } else {
            invalid = middle;
        }
    }
    return best;
}

template <class Draw>
void collageDrawInPixels(MVTexture& texture, Draw draw) {
    texture.drawWithCoreGraphics([&](pf::BitmapContext& context) {
        // Cancelling the context's matrix makes one unit one bitmap pixel, which the rounded
        // corners and whole separator widths rely on.
        if (auto inverse = context.ctm().inverted()) context.concatCTM(*inverse);
        draw(context);
    });
}

}  // namespace

QVCollageMaskProcessor::QVCollageMaskProcessor(std::shared_ptr<MVTexture> output,
                                               std::vector<std::shared_ptr<const MVQuad>> imageQuads) {
    // At most 19 cells pass, so the highest cell map value is 18 × 10 = 180, well apart from the
    // 255 outside the cells.
    MVParameterAssert(imageQuads.size() < kMaxNumberOfImages, "imageQuads.count < kMaxNumberOfImages");
    MVParameterAssert(std::none_of(imageQuads.begin(), imageQuads.end(), [](const auto& q) { return !q; }),
                      "Every image quad must be given");
    MVParameterAssert(output, "output");
    MVParameterAssert(output->pixelFormat().components() == MVGLPixelComponentsR,
                      "output.pixelFormat.components == MVGLPixelComponentsR");
    collageSize_ = pf::Size{output->size().width, output->size().height};
    // The quads are stored before the reset, which sizes the blank flags by their number.
    imageQuads_ = std::move(imageQuads);
    resetAllBlankImageQuads();
    output_ = std::move(output);
    mappingTexture_ = MVTexture::textureWithPropertiesOf(*output_);
}

double QVCollageMaskProcessor::roundedSeparatorWidth() const {
    return std::round(separatorWidth());
}

void QVCollageMaskProcessor::setImageQuadAsBlank(bool blank, std::size_t index) {
    MVParameterAssert(index < imageQuads_.size(), "index < self.imageQuads.count");
    // An unchanged flag must not cost a redraw.
    if (blankImageQuads_[index] == blank) return;
    blankImageQuads_[index] = blank;
    separatorMaskNeedsDrawing_ = true;
}

void QVCollageMaskProcessor::resetAllBlankImageQuads() {
    setBlankOpacity(1);
    blankImageQuads_.assign(imageQuads_.size(), false);
    separatorMaskNeedsDrawing_ = true;
}

std::shared_ptr<MVQuad> QVCollageMaskProcessor::tightQuadForQuad(const MVQuad& quad, double separatorWidth,
                                                                 pf::Size collageSize) {
    auto inset = collageInsetQuad(quad.copy(), separatorWidth);
    const double w = collageSize.width, h = collageSize.height, d = separatorWidth;
    MVQuadCorners corners = inset->corners();
    // The inset leaves d at the rim but 2d between neighbours; the scaling evens them out. In a
    // 100 × 100 collage with two 50-wide cells and d = 10, the left cell goes from 10..40 to
    // 16.67..41.67 and the right one starts at 58.33: margin and gap are both 16.67.
    for (auto& c : corners)
        c = {w / 2 + (c.x - w / 2) * w / (w + 2 * d), h / 2 + (c.y - h / 2) * h / (h + 2 * d)};
    return std::make_shared<MVQuad>(corners);
}

std::shared_ptr<MVQuad> QVCollageMaskProcessor::tightImageQuadPathForIndex(std::size_t index) const {
    MVParameterAssert(index < imageQuads_.size(), "index < self.imageQuads.count");
    return tightQuadForQuad(*imageQuads_[index], roundedSeparatorWidth(), collageSize_);
}

double QVCollageMaskProcessor::tightImageQuadRadiusForIndex(std::size_t index) const {
    const pf::Rect bounds = tightImageQuadPathForIndex(index)->boundingRect();
    // A 60 × 40 tight cell with roundness 0.5 gets 40 × 0.5 × 0.5 = 10.
    return std::min(bounds.size.width, bounds.size.height) * 0.5 * separatorCornerRoundness();
}

pf::Path QVCollageMaskProcessor::pathForQuad(const MVQuad& quad, double radius) {
    MVPolyline2 points;
    // Neighbours that share a corner round it to the same pixel, so their outlines still meet.
    for (const auto& c : quad.corners())
        points.push_back({static_cast<float>(std::round(c.x)), static_cast<float>(std::round(c.y))});
    return MVCGPathCreateWithControlPoints(points, true, radius);
}

void QVCollageMaskProcessor::process() {
    preprocess();
    if (separatorMaskNeedsDrawing_) drawSeparatorMask();
    if (cellMapNeedsDrawing_) drawCellMap();
}

void QVCollageMaskProcessor::drawSeparatorMask() {
    const double d = roundedSeparatorWidth();
    const double blankGrey = blankOpacity();
    collageDrawInPixels(*output_, [&](pf::BitmapContext& context) {
        context.setBlendMode(pf::BlendMode::Normal);
        context.setShouldAntialias(true);
        context.setFillColor(pf::Color::white());
        context.fillRect(pf::Rect::make(0, 0, collageSize_.width, collageSize_.height));
        // Without separators the cells touch, and smoothed edges would let the white show: two
        // half-covering black fills leave a quarter of it on a slanted seam.
        context.setShouldAntialias(d != 0);
        for (std::size_t i = 0; i < imageQuads_.size(); ++i) {
            context.setFillColor(blankImageQuads_[i] ? pf::Color::grey(blankGrey) : pf::Color::black());
            context.fillPath(pathForQuad(*tightImageQuadPathForIndex(i), tightImageQuadRadiusForIndex(i)));
        }
    });
    separatorMaskNeedsDrawing_ = false;
    ++separatorMaskDrawCount_;
}

void QVCollageMaskProcessor::drawCellMap() {
    collageDrawInPixels(*mappingTexture_, [&](pf::BitmapContext& context) {
        context.setShouldAntialias(false);
        // Grey levels are cell numbers here, so none may be mixed: a pixel halfway between 20 and
        // 40 would read as 30, which is cell 3.
        context.setBlendMode(pf::BlendMode::Copy);
        context.setFillColor(pf::Color::white());
        context.fillRect(pf::Rect::make(0, 0, collageSize_.width, collageSize_.height));
        for (std::size_t i = 0; i < imageQuads_.size(); ++i) {
            context.setFillColor(pf::Color::grey(static_cast<double>(i) * kImageMappingKey));
            // Full quads with sharp corners, so a point on a separator still belongs to a cell.
            context.fillPath(pathForQuad(*imageQuads_[i], 0));
        }
    });
    cellMapNeedsDrawing_ = false;
    ++cellMapDrawCount_;
}
