/*
 * Turns snapped modules into marks drawn as shape layers over a canvas. addSnapModule filters the
 * module, builds its path and appends one layer and one module, so the two vectors stay equally
 * long and match by index. A path starts from content points, which pointsForPoint clips to the
 * edges of the visible content and converts to view points through the provider. The path then
 * stays as it is until refreshSnapIndicatorVisualization rebuilds the layers, so that call is
 * needed after the canvas moves or zooms.
 */
#include "app/interaction/indication/QVObjectSnapIndicationOverlay.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVGeometry.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/interaction/snapping/QVCompoundPointToLineSnapModule.h"
#include "app/interaction/snapping/QVPointToLineSnapModule.h"
#include "platform/ui/render/Transaction.h"

namespace {

// Both lengths are applied after conversion to view points, so the marks keep their size at any
// zoom.
constexpr double kSnapTickLength = 22.0;
constexpr double kSnapCrossLength = 11.0;

// Adapts a canvas to the provider interface. When the canvas is gone, the size and the rectangle
// are zero and points pass through unconverted.
class QVMVViewCoordinateSystemInfo : public MVViewCoordinateSystemInfoProvider {
public:
    explicit QVMVViewCoordinateSystemInfo(const std::shared_ptr<MVView>& view) : view_(view) {}
    pf::Size contentSize() const override {
        auto view = view_.lock();
        if (!view) return {0, 0};
        const cv::Size2d size = view->contentSize();
        return {size.width, size.height};
    }
    pf::Rect visibleContentRect() const override {
        auto view = view_.lock();
        if (!view) return pf::Rect::zero();
        const cv::Rect2d rect = view->visibleContentRect();
        return pf::Rect::make(rect.x, rect.y, rect.width, rect.height);
    }
    pf::Point convertPointFromContentToView(pf::Point point) const override {
        auto view = view_.lock();
        // The leading :: picks the free function; without it the name would find this method
        // itself, which takes one argument.
        return view ? ::convertPointFromContentToView(*view, point) : point;
    }

private:
    std::weak_ptr<MVView> view_;
};

// The points must differ, or dividing by a zero length gives NaN; pointsForPoint drops coincident
// pairs before they get here. From (0, 0) to (30, 40) the length is 50 and the result (0.6, 0.8).
pf::Point qv_unitVector(pf::Point from, pf::Point to) {
    const double length = pf::distance(from, to);
    return {(to.x - from.x) / length, (to.y - from.y) / length};
}

pf::Point qv_offsetPoint(pf::Point p, pf::Point u, double length) { return {p.x + u.x * length, p.y + u.y * length}; }

// Disables implicit animations for the scope.
class QVNoAnimationScope {
public:
    QVNoAnimationScope() {
        pf::Transaction::begin();
        pf::Transaction::setDisableActions(true);
    }
    ~QVNoAnimationScope() { pf::Transaction::commit(); }
    // A copy would commit the same transaction a second time.
    QVNoAnimationScope(const QVNoAnimationScope&) = delete;
    QVNoAnimationScope& operator=(const QVNoAnimationScope&) = delete;
};

}  // namespace

std::shared_ptr<MVViewCoordinateSystemInfoProvider> qv_coordinateSystemInfoOfMVView(const std::shared_ptr<MVView>& view) {
    MVParameterAssert(view, "view");
    return std::make_shared<QVMVViewCoordinateSystemInfo>(view);
}

QVObjectSnapIndicationOverlay::QVObjectSnapIndicationOverlay(
    const pf::Rect& frame, const std::shared_ptr<MVViewCoordinateSystemInfoProvider>& provider)
    : QVObjectSnapIndicationView(frame), provider_(provider) {
    MVParameterAssert(provider, "mvViewInfoProvider");
}

std::shared_ptr<QVObjectSnapIndicationOverlay> QVObjectSnapIndicationOverlay::make(
    const pf::Rect& frame, const std::shared_ptr<MVViewCoordinateSystemInfoProvider>& provider) {
    return std::make_shared<QVObjectSnapIndicationOverlay>(frame, provider);
}

bool QVObjectSnapIndicationOverlay::supportsSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) const {
    return std::dynamic_pointer_cast<QVPointToLineSnapModule>(snapModule) ||
           std::dynamic_pointer_cast<QVCompoundPointToLineSnapModule>(snapModule);
}

bool QVObjectSnapIndicationOverlay::requiresSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) const {
    if (auto compound = std::dynamic_pointer_cast<QVCompoundPointToLineSnapModule>(snapModule))
        return compound->numberOfSnappedModules() == compound->numberOfModules();
    return true;
}

void QVObjectSnapIndicationOverlay::addSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) {
    MVParameterAssert(snapModule, "snapModule");
    // Modules that are not drawn leave before the duplicate check, so giving one of them twice is
    // no error.
    if (!supportsSnapModule(snapModule) || !requiresSnapModule(snapModule)) return;
    MVParameterAssert(std::find(snapModules_.begin(), snapModules_.end(), snapModule) == snapModules_.end(),
                      "![self.snapModules containsObject:snapModule]");
    QVNoAnimationScope noAnimation;
    createAndAddShapeLayerForSnapModule(snapModule);
    snapModules_.push_back(snapModule);
}

void QVObjectSnapIndicationOverlay::removeSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) {
    MVParameterAssert(snapModule, "snapModule");
    // requiresSnapModule is not asked here: a compound may have let go of a line since it was
    // added, and its mark must still come off.
    if (!supportsSnapModule(snapModule)) return;
    const auto it = std::find(snapModules_.begin(), snapModules_.end(), snapModule);
    if (it == snapModules_.end()) return;
    const auto index = std::size_t(it - snapModules_.begin());
    auto layer = shapeLayers_[index];
    MVAssert(layer->superlayer().get() == this->layer().get(), "shapeLayer.superlayer == self.layer");
    QVNoAnimationScope noAnimation;
    layer->removeFromSuperlayer();
    shapeLayers_.erase(shapeLayers_.begin() + std::ptrdiff_t(index));
    snapModules_.erase(it);
}

void QVObjectSnapIndicationOverlay::removeAllSnapModules() {
    // A copy is needed because removeSnapModule erases from snapModules_, which would invalidate
    // the iterators of a loop over it.
    const auto modules = snapModules_;
    for (const auto& module : modules) removeSnapModule(module);
}

void QVObjectSnapIndicationOverlay::refreshSnapIndicatorVisualization() {
    QVNoAnimationScope noAnimation;
    for (const auto& layer : shapeLayers_) layer->removeFromSuperlayer();
    shapeLayers_.clear();
    for (const auto& module : snapModules_) createAndAddShapeLayerForSnapModule(module);
}

void QVObjectSnapIndicationOverlay::createAndAddShapeLayerForSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) {
    auto shapeLayer = pf::ShapeLayer::make();
    // The marks are in the view's own coordinates.
    shapeLayer->setFrame(bounds());
    // There may be no path, for instance when the line misses the visible content. The layer is
    // added all the same, to keep the indexes of layers and modules equal.
    shapeLayer->setPath(pathForSnapModule(snapModule));
    setVisualPropertiesOfShapeLayer(*shapeLayer);
    layer()->addSublayer(shapeLayer);
    shapeLayers_.push_back(shapeLayer);
}

void QVObjectSnapIndicationOverlay::setVisualPropertiesOfShapeLayer(pf::ShapeLayer& layer) {
    layer.setStrokeColor(qv_snapIndicatorColor());
    layer.setLineWidth(1.0);
    layer.setShadowColor(qv_snapIndicatorShadowColor());
    layer.setShadowOffset({0, 0});
    layer.setShadowRadius(1.0);
    layer.setShadowOpacity(0.25);
}

pf::Rect QVObjectSnapIndicationOverlay::visibleContentRect() const {
    const auto& provider = provider_;
    if (!provider) return pf::Rect::zero();
    const pf::Size size = provider->contentSize();
    const pf::Rect content = pf::Rect::make(0, 0, size.width, size.height);
    // Content of 1000 by 800 seen through a rectangle at (-100, 50) of 600 by 900 gives (0, 50)
    // with 500 by 750.
    const pf::Rect visible = provider->visibleContentRect().intersection(content);
    return visible.isNull() ? pf::Rect::zero() : visible;
}

std::vector<pf::Point> QVObjectSnapIndicationOverlay::visibleContentRectPolyLine() const {
    const pf::Rect r = visibleContentRect();
    const double x0 = r.origin.x, y0 = r.origin.y, x1 = r.origin.x + r.size.width, y1 = r.origin.y + r.size.height;
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<pf::Point> QVObjectSnapIndicationOverlay::pointsForPoint(pf::Point point, pf::Point secondPoint) const {
    const auto& provider = provider_;
    if (!provider) return {};
    const auto corners = visibleContentRectPolyLine();
    std::vector<pf::Point> crossings;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // The modulo joins the last corner to the first and closes the outline. For a visible area
        // of 100 by 50 at the origin and a segment from (-10, 20) to (110, 20), the right edge
        // reports (100, 20) before the left edge reports (0, 20), so the order follows the edges,
        // not the segment.
        const pf::Point crossing = MVIntersectionPointOfLinesWithParameterRange(
            corners[i], corners[(i + 1) % corners.size()], point, secondPoint, 0, 1);
        // NaN stands for an edge that the segment does not cross.
        if (std::isnan(crossing.x) || std::isnan(crossing.y)) continue;
        crossings.push_back(provider->convertPointFromContentToView(crossing));
    }
    // A line that only touches a corner meets the area in one point, reported by both its edges.
    if (crossings.size() != 2 || pf::distance(crossings[0], crossings[1]) == 0) return {};
    return crossings;
}

std::optional<pf::Path> QVObjectSnapIndicationOverlay::pathForSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) const {
    MVParameterAssert(supportsSnapModule(snapModule), "[self supportsSnapModule:snapModule]");
    if (auto compound = std::dynamic_pointer_cast<QVCompoundPointToLineSnapModule>(snapModule))
        return pathForCompoundPointToLineSnapModule(*compound);
    return pathForPointToLineSnapModule(*std::dynamic_pointer_cast<QVPointToLineSnapModule>(snapModule));
}

std::optional<pf::Path> QVObjectSnapIndicationOverlay::pathForPointToLineSnapModule(
    const QVPointToLineSnapModule& module) const {
    const auto points = pointsForPoint(module.point(), module.secondPoint());
    if (points.empty()) return std::nullopt;
    MVAssert(points.size() == 2, "points.size() == 2");
    // The direction runs from the first crossing to the second, so a positive step at one end and
    // a negative step at the other both lead inward, whichever order the crossings come in. For
    // (100, 20) and (0, 20) it is (-1, 0), and the ticks span x from 100 to 78 and from 0 to 22.
    const pf::Point u = qv_unitVector(points[0], points[1]);
    pf::Path path;
    path.moveTo(points[0]);
    path.lineTo(qv_offsetPoint(points[0], u, kSnapTickLength));
    path.moveTo(points[1]);
    path.lineTo(qv_offsetPoint(points[1], u, -kSnapTickLength));
    return path;
}

std::optional<pf::Path> QVObjectSnapIndicationOverlay::pathForCompoundPointToLineSnapModule(
    const QVCompoundPointToLineSnapModule& module) const {
    const auto lines = module.pointsOnLines();
    MVAssert(lines.size() >= 2, "pointsOnLines.size()");
    // Only the first two lines shape the cross, and both must cross the visible content, or
    // nothing is drawn.
    const auto points0 = pointsForPoint(lines[0].first, lines[0].second);
    const auto points1 = pointsForPoint(lines[1].first, lines[1].second);
    if (points0.empty() || points1.empty()) return std::nullopt;
    MVAssert(points0.size() == 2 && points1.size() == 2, "points0.size() == 2 && points1.size() == 2");
    const pf::Point x = MVIntersectionPointOfLines(points0[0], points0[1], points1[0], points1[1]);
    // Lines of a compound that never meet (parallel ones) have no crossing to mark.
    if (std::isnan(x.x) || std::isnan(x.y)) return std::nullopt;
    // Half the length goes each way from the crossing: at (50, 25), with one horizontal and one
    // vertical line, the arms run from x 44.5 to 55.5 and from y 19.5 to 30.5.
    const pf::Point u0 = qv_unitVector(points0[0], points0[1]), u1 = qv_unitVector(points1[0], points1[1]);
    pf::Path path;
    path.moveTo(qv_offsetPoint(x, u0, -kSnapCrossLength / 2));
    path.lineTo(qv_offsetPoint(x, u0, kSnapCrossLength / 2));
    path.moveTo(qv_offsetPoint(x, u1, -kSnapCrossLength / 2));
    path.lineTo(qv_offsetPoint(x, u1, kSnapCrossLength / 2));
    return path;
}
