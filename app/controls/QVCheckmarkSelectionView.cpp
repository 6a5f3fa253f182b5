/*
 * Each layout pass computes the checkmark outline once and builds two shape layers from it: a
 * white check, and above it a coloured rectangle with the same outline cut out. Sharing path_
 * keeps the hole and the check aligned.
 */
#include "app/controls/QVCheckmarkSelectionView.h"

#include <cmath>

#include "platform/ui/render/ShapeLayer.h"

namespace {

// The layers sit at the view's origin with a fixed frame; their paths are drawn unclipped, so the
// frame does not limit what shows.
constexpr double kQVCheckmarkLayerSide = 157;

}  // namespace

std::shared_ptr<QVCheckmarkSelectionView> QVCheckmarkSelectionView::make(const pf::Rect& frame) {
    return std::make_shared<QVCheckmarkSelectionView>(frame);
}

void QVCheckmarkSelectionView::setSelectionBackgroundColor(std::optional<pf::Color> color) {
    selectionBackgroundColor_ = color;
    // No fill layer exists before the first layout; createFillLayer later picks up the stored
    // colour.
    if (fillLayer_) fillLayer_->setFillColor(color);
}

pf::Path QVCheckmarkSelectionView::createCheckBezierPathWithFrame(const pf::Rect& frame) {
    // Flooring the offset before adding a constant keeps the outline at the same subpixel phase
    // relative to the frame's origin at any size. A 100 x 100 frame at the origin gives x0 = 36.33
    // and y0 = 36.83. The outline is never scaled, so it overhangs frames smaller than itself.
    const double x0 = frame.minX() + std::floor((frame.size.width - kCheckWidth) * 0.54348 + 0.17) + 0.33;
    const double y0 = frame.minY() + std::floor((frame.size.height - kCheckHeight) * 0.4918 - 0.33) + 0.83;
    pf::Path path;
    path.moveTo({x0 + 12.61, y0 + 25.37});
    path.lineTo({x0 + 0, y0 + 12.61});
    path.lineTo({x0 + 3.96, y0 + 8.8});
    path.lineTo({x0 + 12.61, y0 + 17.45});
    path.lineTo({x0 + 30.21, y0 + 0});
    path.lineTo({x0 + 34.03, y0 + 3.96});
    path.lineTo({x0 + 12.61, y0 + 25.37});
    path.closeSubpath();
    return path;
}

void QVCheckmarkSelectionView::layoutSubviews() {
    pf::View::layoutSubviews();
    // The path must come first, since both layers read it.
    path_ = createCheckBezierPathWithFrame(bounds());
    createCheckLayer();
    createFillLayer();
}

void QVCheckmarkSelectionView::createCheckLayer() {
    // The old layer is detached first; otherwise every layout would stack another one.
    if (checkLayer_) checkLayer_->removeFromSuperlayer();
    checkLayer_ = pf::ShapeLayer::make();
    checkLayer_->setPath(path_);
    checkLayer_->setMiterLimit(4);
    checkLayer_->setFillColor(pf::Color::white());
    checkLayer_->setFrame(pf::Rect::make(0, 0, kQVCheckmarkLayerSide, kQVCheckmarkLayerSide));
    layer()->addSublayer(checkLayer_);
}

void QVCheckmarkSelectionView::createFillLayer() {
    pf::Path fill = pf::Path::withRect(bounds());
    fill.addPath(path_);
    if (fillLayer_) fillLayer_->removeFromSuperlayer();
    fillLayer_ = pf::ShapeLayer::make();
    fillLayer_->setPath(fill);
    fillLayer_->setFillColor(selectionBackgroundColor_);
    fillLayer_->setFrame(pf::Rect::make(0, 0, kQVCheckmarkLayerSide, kQVCheckmarkLayerSide));
    // Inside the checkmark a point lies in both the rectangle and the outline, a count of two,
    // which even-odd leaves unfilled; elsewhere in the bounds the count is one and the colour
    // shows.
    fillLayer_->setFillRule(pf::FillRule::EvenOdd);
    layer()->addSublayer(fillLayer_);
}
