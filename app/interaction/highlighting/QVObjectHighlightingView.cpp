/*
 * Keeps one shape layer in step with a stored quad, drawing the quad's outline over a canvas.
 * Changes of quad, view offset, corner style or border width all end in updateBoundingBox, which
 * works out the whole path again. It gets the layer through boundingBox(), which makes one on
 * first need, so a layer exists only while a quad is set. Colours and shadow values are kept in
 * the view and passed on to the layer if there is one; createBoundingBox reads them for a fresh
 * layer.
 */
#include "app/interaction/highlighting/QVObjectHighlightingView.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVCGPath.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVQuad.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/render/ShapeLayer.h"

namespace {
const pf::Color kHighlightingBorderColor = pf::Color::black();
const pf::Color kHighlightingFillColor = pf::Color::clear();
const pf::Color kHighlightingShadowColor = pf::Color::grey(0, 0.25);
}  // namespace

QVObjectHighlightingView::QVObjectHighlightingView(const pf::Rect& frame) : pf::View(frame) {
    // No layer exists yet, so these calls only store the colours. setBorderColor is virtual, but
    // during construction this class's own version runs, not an override.
    setBorderColor(kHighlightingBorderColor);
    setFillColor(kHighlightingFillColor);
    setShadowColor(kHighlightingShadowColor);
}

std::shared_ptr<QVObjectHighlightingView> QVObjectHighlightingView::make(const pf::Rect& frame) {
    return std::make_shared<QVObjectHighlightingView>(frame);
}

bool QVObjectHighlightingView::setQuad(const std::shared_ptr<const MVQuad>& quad) {
    if (!quad) {
        quad_.reset();
        setBoundingBox(nullptr);
        return true;
    }
    // Checked before anything is stored: a refused quad leaves the outline as it was.
    if (quad->isSelfIntersecting()) {
        MVLogWarning("A self-intersecting quad is not outlined: %s", quad->description().c_str());
        return false;
    }
    quad_ = quad->copy();
    updateBoundingBox();
    return true;
}

void QVObjectHighlightingView::setViewOffset(pf::Point offset) {
    viewOffset_ = offset;
    updateBoundingBox();
}

void QVObjectHighlightingView::setShowCornerCircles(bool show) {
    showCornerCircles_ = show;
    updateBoundingBox();
}

void QVObjectHighlightingView::setBorderColor(const pf::Color& color) {
    borderColor_ = color;
    if (boundingBox_) boundingBox_->setStrokeColor(color);
}

void QVObjectHighlightingView::setFillColor(const pf::Color& color, bool animated) {
    if (boundingBox_) {
        if (animated) {
            boundingBox_->setFillColor(color);
            pf::BasicAnimation animation("fillColor");
            animation.setFromValue(pf::Value::fromStruct(fillColor_));
            animation.setToValue(pf::Value::fromStruct(color));
            boundingBox_->addAnimation(animation, "fillColor");
        } else {
            auto layer = boundingBox_;
            qv_performWithoutAnimation([&] { layer->setFillColor(color); });
        }
    }
    // Replaced last, because the animated branch reads the old colour as its start value. Without
    // a layer this is the only effect, and the next layer starts in the new colour.
    fillColor_ = color;
}

void QVObjectHighlightingView::setShadowColor(const pf::Color& color) {
    shadowColor_ = color;
    if (boundingBox_) boundingBox_->setShadowColor(color);
}

void QVObjectHighlightingView::borderWidthChanged() {
    if (boundingBox_) boundingBox_->setLineWidth(borderWidth());
    updateBoundingBox();
}

void QVObjectHighlightingView::applyShadowOffset() {
    if (boundingBox_) boundingBox_->setShadowOffset(pf::Size{shadowOffsetX(), shadowOffsetY()});
}

void QVObjectHighlightingView::applyShadowBlurRadius() {
    if (boundingBox_) boundingBox_->setShadowRadius(shadowBlurRadius());
}

std::shared_ptr<pf::ShapeLayer> QVObjectHighlightingView::boundingBox() {
    if (!boundingBox_ && quad_) createBoundingBox();
    return boundingBox_;
}

// The old layer is detached before the pointer is replaced; otherwise the superlayer would go on
// showing it with nothing left here to remove it.
void QVObjectHighlightingView::setBoundingBox(std::shared_ptr<pf::ShapeLayer> layer) {
    if (boundingBox_) boundingBox_->removeFromSuperlayer();
    boundingBox_ = std::move(layer);
    if (boundingBox_) this->layer()->addSublayer(boundingBox_);
}

void QVObjectHighlightingView::createBoundingBox() {
    auto layer = pf::ShapeLayer::make();
    MVAssert(!layer->path(), "A new outline has no path yet");
    layer->setFillColor(fillColor_);
    layer->setStrokeColor(borderColor_);
    layer->setShadowOffset(pf::Size{shadowOffsetX(), shadowOffsetY()});
    layer->setShadowRadius(shadowBlurRadius());
    layer->setShadowColor(shadowColor_);
    layer->setShadowOpacity(1.0);
    setBoundingBox(std::move(layer));
}

pf::Point QVObjectHighlightingView::contentToView(pf::Point point) const {
    auto converter = coordinateConverter_.lock();
    return converter ? convertPointFromContentToView(*converter, point) : point;
}

void QVObjectHighlightingView::updateBoundingBox() {
    if (!quad_) return;
    std::shared_ptr<const MVQuad> quad = quad_;
    auto converter = coordinateConverter_.lock();
    if (offset() != 0) {
        // The quad is in content pixels, so the offset must be too. Converting two points and
        // subtracting them cancels the pan and leaves just the scale: where one content pixel
        // spans 2 view points, an offset of 10 becomes 5.
        const double contentOffset =
            converter ? convertPointFromViewToContent(*converter, {offset(), 0}).x -
                            convertPointFromViewToContent(*converter, {0, 0}).x
                      : offset();
        // An offset that would fold the outline leaves it on the quad itself.
        if (auto grown = qv_quadFromSimpleQuadWithOffset(quad, contentOffset)) quad = grown;
    }
    MVPolyline2 corners;
    for (const pf::Point& corner : quad->corners()) {
        // A corner that converts to (120, 80) with a view offset of (20, 30) is drawn at (100, 50)
        // in this view.
        const pf::Point p = contentToView(corner) - viewOffset_;
        corners.push_back(MVVector2{float(p.x), float(p.y)});
    }
    auto layer = boundingBox();
    // With followZoom_ set, a width of 2 at zoom scale 3 is drawn as 6; without a canvas the plain
    // width is used.
    layer->setLineWidth(followZoom_ && converter ? borderWidth() * converter->zoomScale() : borderWidth());
    layer->setPath(showCornerCircles_ ? MVCGPathCreateWithControlPointsAndCirclesAroundVertices(corners, true,
                                                                                                cornerRadius())
                                      : MVCGPathCreateWithControlPoints(corners, true, cornerRadius()));
}

// The path holds view points worked out earlier, so a moved or zoomed canvas shows only after a
// recompute such as this one. The same goes for setCoordinateConverter and
// setUpdateBorderWidthAccordingToZoomScale, which just store their values.
void QVObjectHighlightingView::setNeedsDisplay() {
    if (!quad_) return;
    updateBoundingBox();
    pf::View::setNeedsDisplay();
}

std::shared_ptr<pf::View> QVObjectHighlightingView::hitTest(pf::Point, pf::Event*) {
    return nullptr;
}
