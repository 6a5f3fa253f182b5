#pragma once

#include <memory>
#include <optional>

#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"

namespace pf {
class ShapeLayer;
}

// The outline of the dual mask over the canvas: three shape layers, the centre handle, the body
// and the spread chevrons (uppermost), each a white line with a faint black shadow; the centre
// handle's shadow is full and a screen may fill the handle. The view has no subviews, so every
// touch passes through it to the canvas. Its paths are set by QVDualMaskWidgetBehavior in view
// points; a path of none clears its layer.
//
// The platform's layers draw vectors at every redraw rather than caching a raster, so the
// rasterization scale is only kept for whoever reads it.
class QVDualMaskWidgetView : public QVTransparentView {
public:
    explicit QVDualMaskWidgetView(const pf::Rect& frame = pf::Rect::zero());
    static std::shared_ptr<QVDualMaskWidgetView> make(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::ShapeLayer>& centerHandleLayer() const { return centerHandleLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& widgetBodyLayer() const { return widgetBodyLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& spreadHandlesLayer() const { return spreadHandlesLayer_; }

    std::optional<pf::Path> centerHandlePath() const;
    void setCenterHandlePath(std::optional<pf::Path> path);
    std::optional<pf::Path> widgetBodyPath() const;
    void setWidgetBodyPath(std::optional<pf::Path> path);
    std::optional<pf::Path> spreadHandlesPath() const;
    void setSpreadHandlesPath(std::optional<pf::Path> path);

    double rasterizationScale() const { return rasterizationScale_; }
    void setRasterizationScale(double scale) { rasterizationScale_ = scale; }

    // A colour must be given (parameter assertion); set without animation.
    std::optional<pf::Color> centerHandleFillColor() const;
    void setCenterHandleFillColor(const std::optional<pf::Color>& color);

private:
    void setupLayers();
    std::shared_ptr<pf::ShapeLayer> setupLayer();

    std::shared_ptr<pf::ShapeLayer> centerHandleLayer_, widgetBodyLayer_, spreadHandlesLayer_;
    double rasterizationScale_ = 1.0;
};
