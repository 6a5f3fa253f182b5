/*
 * Draws the heal widget as two shape layers whose paths are rebuilt from the stored model, the
 * mode and the provider's scales. Each figure is built around the origin in view points, then
 * turned and moved to its centre. Setting a model or a mode other than None only stores it; the
 * figures change at the next updateWithTransform, which needs both centres set. Visibility runs
 * separately: the state setters change only opacity and line width, through setLayers.
 */
#include "app/features/retouch/QVCircularPatchOverlayView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "platform/graphics/Color.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/render/Transaction.h"

namespace {

struct QVCircularPatchOverlayStyle {
    double opacity;
    double lineWidth;
};

// Indexed by QVCircularPatchOverlayState.
constexpr QVCircularPatchOverlayStyle kQVCircularPatchOverlayStyles[] = {{1.0, 1.0}, {0.4, 1.5}, {0.0, 1.0}};

const QVCircularPatchOverlayStyle& qvCircularPatchOverlayStyle(QVCircularPatchOverlayState state) {
    // Guards the array access below. A new state needs its own row in the table and a new upper
    // bound here.
    MVParameterAssert(state <= QVCircularPatchOverlayStateHidden, "Unknown overlay state");
    return kQVCircularPatchOverlayStyles[state];
}

// Adapts the canvas to the two numbers the overlay needs and does not keep the canvas alive.
class QVMVViewOverlayCoordinates : public QVCircularPatchOverlayCoordinateProvider {
public:
    explicit QVMVViewOverlayCoordinates(const std::shared_ptr<MVView>& view) : view_(view) {}
    double contentScaleFactor() const override {
        auto view = view_.lock();
        const double s = view ? view->contentScaleFactor() : 1;
        // The overlay divides by this scale, so a zero or negative reading is replaced by 1.
        return s > 0 ? s : 1;
    }
    double zoomScale() const override {
        auto view = view_.lock();
        const double z = view ? view->zoomScale() : 1;
        return z > 0 ? z : 1;
    }

private:
    std::weak_ptr<MVView> view_;
};

}  // namespace

double qv_circularPatchOverlayOpacity(QVCircularPatchOverlayState state) {
    return qvCircularPatchOverlayStyle(state).opacity;
}

double qv_circularPatchOverlayLineWidth(QVCircularPatchOverlayState state) {
    return qvCircularPatchOverlayStyle(state).lineWidth;
}

std::shared_ptr<QVCircularPatchOverlayCoordinateProvider> qv_circularPatchOverlayCoordinatesOfMVView(
    const std::shared_ptr<MVView>& view) {
    return std::make_shared<QVMVViewOverlayCoordinates>(view);
}

QVCircularPatchOverlayView::QVCircularPatchOverlayView(std::shared_ptr<QVCircularPatchOverlayCoordinateProvider> provider)
    : QVTransparentView(pf::Rect::zero()) {
    MVParameterAssert(provider, "provider");
    // The provider has to be stored before setupLayers runs, because setupLayer reads the scale
    // from it.
    coordProvider_ = std::move(provider);
    overlayModel_ = defaultOverlayModel();
    setupLayers();
    MVAssert(sourceLayer_ && targetLayer_, "Target and source layers must not be nil");
    circularPatchMode_ = defaultCircularPatchMode();
}

std::shared_ptr<QVCircularPatchOverlayView> QVCircularPatchOverlayView::make(
    std::shared_ptr<QVCircularPatchOverlayCoordinateProvider> provider) {
    return std::make_shared<QVCircularPatchOverlayView>(std::move(provider));
}

QVCircularPatchOverlayModel QVCircularPatchOverlayView::defaultOverlayModel() {
    return {qv_nullPoint(), qv_nullPoint(), 0, 0};
}

void QVCircularPatchOverlayView::setupLayers() {
    // The target is added last and so lies above the source.
    sourceLayer_ = setupLayer();
    targetLayer_ = setupLayer();
}

std::shared_ptr<pf::ShapeLayer> QVCircularPatchOverlayView::setupLayer() {
    auto shape = pf::ShapeLayer::make();
    qv_performWithoutAnimation([&] {
        shape->setLineWidth(1.0);
        shape->setFillColor(pf::Color::clear());
        shape->setStrokeColor(pf::Color::white());
        shape->setShadowColor(pf::Color::black());
        shape->setShadowOpacity(0.5);
        shape->setShadowOffset(pf::Size{0, 0});
        shape->setShadowRadius(0.5);
        // Opacity 0 matches the Hidden value that both state fields start with.
        shape->setOpacity(0);
    });
    // The toolkit's layers draw their vectors at every composite, at the screen's scale; the
    // scale is kept for whoever reads it.
    rasterizationScale_ = coordProvider_->contentScaleFactor();
    layer()->addSublayer(shape);
    return shape;
}

void QVCircularPatchOverlayView::setCircularPatchMode(QVCircularPatchMode mode) {
    if (mode == circularPatchMode_) return;
    circularPatchMode_ = mode;
    // Other mode changes leave the old paths standing until the next update. Going from Patch to a
    // mode with the target alone, for instance, keeps the source figure until
    // updateLayersWithTransform empties it.
    if (mode.value() == QVCircularPatchModeNone) resetWidgetLayerPaths();
}

void QVCircularPatchOverlayView::resetWidgetLayerPaths() {
    qv_performWithoutAnimation([&] {
        sourceLayer_->setPath(std::nullopt);
        targetLayer_->setPath(std::nullopt);
    });
}

// --- Geometry.

double QVCircularPatchOverlayView::transformedRadius() const {
    // Content pixels times zoom give screen pixels, and dividing by the scale gives points: radius
    // 40 at zoom 3 and scale 2 becomes 60 points.
    return coordProvider_->zoomScale() * overlayModel_.radius / coordProvider_->contentScaleFactor();
}

double QVCircularPatchOverlayView::sourceTargetAngle() const {
    if (circularPatchMode_.value() != QVCircularPatchModePatch) return 0;
    const pf::Point s = overlayModel_.sourceCenter, t = overlayModel_.targetCenter;
    // The angle that turns the local +y axis, along which the arrow is built, toward the target.
    // With the source at (0, 0), the target at (100, 0) and no rotation it is atan2(-100, 0) =
    // -π/2, which turns +y into +x. The model's rotation is subtracted because layerTransform adds
    // it to the whole figure later, and the arrow must still point at the target.
    return std::atan2(s.x - t.x, t.y - s.y) - overlayModel_.rotation;
}

pf::Point QVCircularPatchOverlayView::viewPositionOfContentPoint(pf::Point point,
                                                                 const pf::AffineTransform& transform) const {
    const double s = coordProvider_->contentScaleFactor();
    const pf::Point framebuffer = transform.apply(point);
    return {framebuffer.x / s, framebuffer.y / s};
}

pf::AffineTransform QVCircularPatchOverlayView::layerTransform(pf::Point center,
                                                               const pf::AffineTransform& transform) const {
    const pf::Point p = viewPositionOfContentPoint(center, transform);
    // The order matters: the figure turns about its own centre while that is still at the origin.
    // Translating first would swing it around the view's origin.
    return pf::AffineTransform::makeRotation(overlayModel_.rotation)
        .concatenating(pf::AffineTransform::makeTranslation(p.x, p.y));
}

pf::Path QVCircularPatchOverlayView::circleWithRadius(double radius, double gapAngle) const {
    // The extra π/2 leads from the x axis, where arc angles begin, to the +y axis of the arrow.
    // Starting half a gap later and sweeping a full turn less the gap centres the opening on the
    // arrow; a gap of 0 closes the circle.
    const double start = sourceTargetAngle() + std::numbers::pi / 2 + gapAngle / 2;
    pf::Path path;
    // Growing angles turn clockwise on a screen whose y axis points down.
    path.addArc({0, 0}, radius, start, start + 2 * std::numbers::pi - gapAngle, false);
    return path;
}

void QVCircularPatchOverlayView::appendArrowToSource(pf::Path& path) const {
    const double s = coordProvider_->contentScaleFactor(), z = coordProvider_->zoomScale();
    const double R = transformedRadius();
    const pf::Point a = overlayModel_.sourceCenter, b = overlayModel_.targetCenter;
    const double D = std::hypot(a.x - b.x, a.y - b.y) * z / s;
    // The shaft runs from the source circle at R to L. With D = 200 and R = 40, L is 200 - 10 - 40
    // = 150, and the head's tip at 155 stays 5 points short of the target circle at 160. When D is
    // under 2R + 10 the maximum makes L equal to R: the shaft shrinks to nothing and the head sits
    // right on the source circle, not inside it.
    const double L = std::max(R, D - kArrowTargetGap - R);
    pf::Path arrow;
    arrow.moveTo({0, R});
    arrow.lineTo({0, L});
    arrow.moveTo({0, L + kArrowHead});
    arrow.lineTo({-kArrowHead, L});
    arrow.moveTo({0, L + kArrowHead});
    arrow.lineTo({kArrowHead, L});
    // The same angle places the gap in circleWithRadius, so the arrow leaves through the opening.
    path.addPath(arrow, pf::AffineTransform::makeRotation(sourceTargetAngle()));
}

void QVCircularPatchOverlayView::appendRotationMarkToSource(pf::Path& path) const {
    const double R = transformedRadius();
    // Lies on the local x axis and takes no part in the arrow's turn, so only the model's rotation
    // moves it. With R = 40 it runs from 40 in to 30.
    path.moveTo({R, 0});
    path.lineTo({R - kRotationMarkLength, 0});
}

void QVCircularPatchOverlayView::updateWithTransform(const pf::AffineTransform& transform) {
    // A layer path set outside this wrapper could animate implicitly and trail behind the canvas
    // while it zooms or pans.
    qv_performWithoutAnimation([&] { updateLayersWithTransform(transform); });
}

void QVCircularPatchOverlayView::updateLayersWithTransform(const pf::AffineTransform& transform) {
    // Checked in every mode, even where the source is not drawn. The default model has undefined
    // centres, so setOverlayModel has to come before the first update.
    MVParameterAssert(!qv_pointIsNull(overlayModel_.sourceCenter) && !qv_pointIsNull(overlayModel_.targetCenter),
                      "Source and target centers must not be used when undefined.");
    const double R = transformedRadius();
    if (circularPatchMode_.value() != QVCircularPatchModeNone)
        targetLayer_->setPath(circleWithRadius(R).transformed(layerTransform(overlayModel_.targetCenter, transform)));
    if (circularPatchMode_.value() != QVCircularPatchModePatch) {
        sourceLayer_->setPath(pf::Path());
        return;
    }
    // An arc's length divided by its radius is its angle, so the gap stays 10 points long at any
    // zoom: R = 40 gives 0.25 radians, R = 100 gives 0.1.
    pf::Path source = circleWithRadius(R, kGapLength / R);
    appendArrowToSource(source);
    appendRotationMarkToSource(source);
    sourceLayer_->setPath(source.transformed(layerTransform(overlayModel_.sourceCenter, transform)));
}

// --- States.

void QVCircularPatchOverlayView::setSourceAndTargetState(QVCircularPatchOverlayState state, bool animated,
                                                         std::function<void()> completion) {
    // The states are recorded at once, even for an animated change, so the getters report the goal
    // and not the progress of the fade.
    sourceState_ = state;
    targetState_ = state;
    setLayers({targetLayer_, sourceLayer_}, qv_circularPatchOverlayOpacity(state),
              qv_circularPatchOverlayLineWidth(state), animated, std::move(completion));
}

void QVCircularPatchOverlayView::setTargetState(QVCircularPatchOverlayState state, bool animated,
                                                std::function<void()> completion) {
    targetState_ = state;
    setLayers({targetLayer_}, qv_circularPatchOverlayOpacity(state), qv_circularPatchOverlayLineWidth(state),
              animated, std::move(completion));
}

void QVCircularPatchOverlayView::setLayers(const std::vector<std::shared_ptr<pf::ShapeLayer>>& layers, double opacity,
                                           double lineWidth, bool animated, std::function<void()> completion) {
    if (!animated) {
        qv_performWithoutAnimation([&] {
            for (const auto& shape : layers) {
                shape->setOpacity(opacity);
                shape->setLineWidth(lineWidth);
            }
        });
        // Here the completion runs before the method returns, so callers must be ready for it
        // within their own call.
        if (completion) completion();
        return;
    }
    if (!opacityAnimation_) opacityAnimation_ = pf::BasicAnimation::withKeyPath("opacity");
    if (!lineWidthAnimation_) lineWidthAnimation_ = pf::BasicAnimation::withKeyPath("lineWidth");
    pf::Transaction::begin();
    pf::Transaction::setAnimationDuration(kStateAnimationDuration);
    // The wrapper allows for a missing completion, since calling an empty std::function throws.
    pf::Transaction::setCompletionBlock([completion = std::move(completion)] {
        if (completion) completion();
    });
    opacityAnimation_->setDuration(kStateAnimationDuration);
    lineWidthAnimation_->setDuration(kStateAnimationDuration);
    opacityAnimation_->setToValue(pf::Value(opacity));
    lineWidthAnimation_->setToValue(pf::Value(lineWidth));
    for (const auto& shape : layers) {
        // The start values are read for each layer, because the two circles can differ after
        // setTargetState. They must be read before the loop at the end overwrites them with the
        // goal.
        opacityAnimation_->setFromValue(pf::Value(shape->opacity()));
        lineWidthAnimation_->setFromValue(pf::Value(shape->lineWidth()));
        shape->addAnimation(*opacityAnimation_, "opacityAnimation");
        shape->addAnimation(*lineWidthAnimation_, "lineWidthAnimation");
    }
    // The explicit animations show the change; the values themselves change at once.
    pf::Transaction::setDisableActions(true);
    // An animation only covers a layer's value while it runs, so without these assignments the
    // circles would jump back to their former look when it ends.
    for (const auto& shape : layers) {
        shape->setOpacity(opacity);
        shape->setLineWidth(lineWidth);
    }
    pf::Transaction::commit();
}
