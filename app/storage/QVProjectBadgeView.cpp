/*
 * Draws a square badge from two triangle layers that are built once in a unit square and then only
 * scaled and moved. make() runs setup() after construction, and both layout and setTriangleColor
 * dereference the layers that setup() creates.
 */
#include "app/storage/QVProjectBadgeView.h"

#include "app/foundation/appearance/QVPalette.h"

std::shared_ptr<QVProjectBadgeView> QVProjectBadgeView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVProjectBadgeView>(frame);
    view->setup();
    return view;
}

void QVProjectBadgeView::setup() {
    setBackgroundColor(qv_backgroundColor());
    // The path runs (0,0), corner, (1,1), so the corner picks the side of the diagonal: (1,0) is
    // the upper right, (0,1) the lower left.
    upperTriangle_ = triangleLayer(pf::Point{1, 0});
    upperTriangle_->setFillColor(qv_mvViewBackgroundColor());
    lowerTriangle_ = triangleLayer(pf::Point{0, 1});
    setNeedsLayout();
}

std::shared_ptr<pf::ShapeLayer> QVProjectBadgeView::triangleLayer(pf::Point corner) {
    pf::Path path;
    path.moveTo(pf::Point{0, 0});
    path.lineTo(corner);
    path.lineTo(pf::Point{1, 1});
    path.closeSubpath();
    auto layer = pf::ShapeLayer::make();
    layer->setPath(path);
    layer->setBounds(pf::Rect::make(0, 0, 1, 1));
    this->layer()->addSublayer(layer);
    return layer;
}

void QVProjectBadgeView::setTriangleColor(std::optional<pf::Color> color) {
    triangleColor_ = color;
    lowerTriangle_->setFillColor(color);
}

void QVProjectBadgeView::layoutSubviews() {
    pf::View::layoutSubviews();
    updateLayer(*upperTriangle_);
    updateLayer(*lowerTriangle_);
}

void QVProjectBadgeView::updateLayer(pf::ShapeLayer& layer) const {
    const pf::Rect b = bounds();
    // For bounds of 40 by 20 at the origin, the 1 by 1 layer is scaled by 40 and 20 and positioned
    // at (20, 10).
    layer.setTransform(pf::AffineTransform::makeScale(b.size.width, b.size.height));
    layer.setPosition(pf::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
}
