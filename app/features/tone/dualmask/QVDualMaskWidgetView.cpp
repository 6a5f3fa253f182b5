/*
 * Builds three shape layers of one common style and changes their paths and the handle's fill with
 * animation switched off. The layers are created in the constructor, so the accessors use them
 * without null checks. Paths and fill colour live only in the layers, and the getters read them
 * back from there.
 */
#include "app/features/tone/dualmask/QVDualMaskWidgetView.h"

#include "MVKit/MVAssert.h"
#include "platform/ui/render/ShapeLayer.h"

QVDualMaskWidgetView::QVDualMaskWidgetView(const pf::Rect& frame) : QVTransparentView(frame) {
    setupLayers();
}

std::shared_ptr<QVDualMaskWidgetView> QVDualMaskWidgetView::make(const pf::Rect& frame) {
    return std::make_shared<QVDualMaskWidgetView>(frame);
}

void QVDualMaskWidgetView::setupLayers() {
    // The order of these calls is the stacking order, since each new layer is added above the
    // earlier ones. Moving a line changes which shape covers which.
    centerHandleLayer_ = setupLayer();
    widgetBodyLayer_ = setupLayer();
    spreadHandlesLayer_ = setupLayer();
    // The handle is small: a full shadow keeps it visible over light photos.
    centerHandleLayer_->setShadowOpacity(1.0);
    rasterizationScale_ = 1.0;
}

std::shared_ptr<pf::ShapeLayer> QVDualMaskWidgetView::setupLayer() {
    auto shape = pf::ShapeLayer::make();
    shape->setStrokeColor(pf::Color::white());
    // With a clear fill only the stroke shows, so the photo stays visible inside the body. The
    // zero shadow offset further down spreads the shadow evenly around the line.
    shape->setFillColor(pf::Color::clear());
    shape->setShadowColor(pf::Color::black());
    shape->setShadowOpacity(0.5);
    shape->setShadowOffset(pf::Size{0, 0});
    shape->setShadowRadius(0.5);
    layer()->addSublayer(shape);
    return shape;
}

namespace {
void qvSetLayerPath(pf::ShapeLayer& shape, std::optional<pf::Path> path) {
    // Each setter switches animation off by itself, so a path set from outside the behavior's own
    // block does not animate either. The path is captured by reference and moved, which relies on
    // the block running before this function returns.
    qv_performWithoutAnimation([&] { shape.setPath(std::move(path)); });
}
} // namespace

std::optional<pf::Path> QVDualMaskWidgetView::centerHandlePath() const { return centerHandleLayer_->path(); }
void QVDualMaskWidgetView::setCenterHandlePath(std::optional<pf::Path> path) {
    qvSetLayerPath(*centerHandleLayer_, std::move(path));
}
std::optional<pf::Path> QVDualMaskWidgetView::widgetBodyPath() const { return widgetBodyLayer_->path(); }
void QVDualMaskWidgetView::setWidgetBodyPath(std::optional<pf::Path> path) {
    qvSetLayerPath(*widgetBodyLayer_, std::move(path));
}
std::optional<pf::Path> QVDualMaskWidgetView::spreadHandlesPath() const { return spreadHandlesLayer_->path(); }
void QVDualMaskWidgetView::setSpreadHandlesPath(std::optional<pf::Path> path) {
    qvSetLayerPath(*spreadHandlesLayer_, std::move(path));
}

std::optional<pf::Color> QVDualMaskWidgetView::centerHandleFillColor() const {
    return centerHandleLayer_->fillColor();
}

void QVDualMaskWidgetView::setCenterHandleFillColor(const std::optional<pf::Color>& color) {
    MVParameterAssert(color.has_value(), "The centre handle needs a fill colour");
    qv_performWithoutAnimation([&] { centerHandleLayer_->setFillColor(color); });
}
