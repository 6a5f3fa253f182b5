#include "app/controls/QVProjectBadgeView.h"

#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Path.h"

namespace {

pf::Path qv_unitTrianglePath(pf::Point a, pf::Point b, pf::Point c) {
    pf::Path path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

std::shared_ptr<pf::ShapeLayer> qv_unitTriangleLayer(const pf::Path& path) {
    auto layer = pf::ShapeLayer::make();
    layer->setPath(path);
    layer->setBounds(pf::Rect::make(0, 0, 1, 1));
    return layer;
}

}  // namespace

std::shared_ptr<QVProjectBadgeView> QVProjectBadgeView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVProjectBadgeView>(frame);
    view->setup();
    return view;
}

QVProjectBadgeView::QVProjectBadgeView(const pf::Rect& frame) : pf::View(frame) {}

void QVProjectBadgeView::setup() {
    setBackgroundColor(qv_backgroundColor());
    setupUpperTriangle();
    setupLowerTriangle();
}

void QVProjectBadgeView::setupUpperTriangle() {
    upperUnitPath_ = qv_unitTrianglePath({0, 0}, {1, 0}, {1, 1});
    upperTriangle_ = qv_unitTriangleLayer(upperUnitPath_);
    upperTriangle_->setFillColor(qv_mvViewBackgroundColor());
    layer()->addSublayer(upperTriangle_);
}

void QVProjectBadgeView::setupLowerTriangle() {
    lowerUnitPath_ = qv_unitTrianglePath({0, 0}, {0, 1}, {1, 1});
    lowerTriangle_ = qv_unitTriangleLayer(lowerUnitPath_);
    layer()->addSublayer(lowerTriangle_);
}

void QVProjectBadgeView::setTriangleColor(const std::optional<pf::Color>& color) {
    triangleColor_ = color;
    // The badge follows its owner's state at once, without the layer's implicit fade.
    qv_performWithoutAnimation([&] { lowerTriangle_->setFillColor(color); });
}

void QVProjectBadgeView::layoutSubviews() {
    pf::View::layoutSubviews();
    updateLayer(*upperTriangle_);
    updateLayer(*lowerTriangle_);
}

void QVProjectBadgeView::updateLayer(pf::ShapeLayer& shape) {
    const pf::Rect b = bounds();
    // The compositor draws a layer at its own bounds before transforming it, so a one-point
    // square scaled up by a transform would show magnified pixels: the unit-square path is scaled
    // to the view instead, over a layer as large as the view, centred on the same point.
    const pf::Path& unit = &shape == lowerTriangle_.get() ? lowerUnitPath_ : upperUnitPath_;
    pf::Path scaled;
    scaled.addPath(unit, pf::AffineTransform::makeScale(b.width(), b.height()));
    // The triangles follow the view's size at once, as its own layer does.
    qv_performWithoutAnimation([&] {
        shape.setBounds(pf::Rect::make(0, 0, b.width(), b.height()));
        shape.setPath(scaled);
        shape.setPosition({b.minX() + b.width() / 2, b.minY() + b.height() / 2});
    });
}
