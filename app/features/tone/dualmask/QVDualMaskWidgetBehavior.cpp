/*
 * Turns the stored mask type and state into three vector paths and hands them to an overlay view
 * laid over the canvas. An overlay pass enters at updateWithTransform, which refreshes the stored
 * type and state from the provider first, because the path builders and the placement transform
 * read those members. The static functions ending in "For" hold the geometry and depend only on
 * their arguments; the const members of similar name feed them the stored mask and freshly read
 * metrics. One transform then places all three paths, so they stay aligned with each other.
 */
#include "app/features/tone/dualmask/QVDualMaskWidgetBehavior.h"

#include <cmath>
#include <numbers>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/tone/dualmask/QVDualMaskWidgetView.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVDualMaskWidgetBehavior::QVDualMaskWidgetBehavior(std::shared_ptr<MVView> mvView,
                                                   std::shared_ptr<pf::View> parentView,
                                                   const std::shared_ptr<QVDualMaskStateProvider>& stateProvider) {
    // The checks come before the moves below, while the parameters still hold what the caller
    // passed. setupWidgetView dereferences both the canvas and the parent, so it has to run after
    // they are stored.
    MVParameterAssert(mvView, "mvView");
    MVParameterAssert(parentView, "parentView");
    MVParameterAssert(stateProvider, "stateProvider");
    mvView_ = std::move(mvView);
    parentView_ = std::move(parentView);
    stateProvider_ = stateProvider;
    setupWidgetView();
}

void QVDualMaskWidgetBehavior::setupWidgetView() {
    widgetView_ = QVDualMaskWidgetView::make(pf::Rect::zero());
    widgetView_->setRasterizationScale(mvView_->contentScaleFactor());
    // The widget has to be in the parent's tree before the constraints below tie it to the canvas,
    // whose own place in the view tree decides whether they can be activated.
    parentView_->addSubview(widgetView_);
    // Over the canvas whatever the parent's own layout; a canvas outside the parent's tree keeps
    // the widget at the canvas's frame.
    if (pf::Status s = widgetView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s) {
        MVLogError("Dual mask widget layout: %s", s.error().description().c_str());
        return;
    }
    pf::Status layout = pf::LayoutConstraint::activate({
        widgetView_->leftAnchor().constraintEqualTo(mvView_->leftAnchor()),
        widgetView_->rightAnchor().constraintEqualTo(mvView_->rightAnchor()),
        widgetView_->topAnchor().constraintEqualTo(mvView_->topAnchor()),
        widgetView_->bottomAnchor().constraintEqualTo(mvView_->bottomAnchor()),
    });
    // Fallback when the anchors cannot be tied together: translation of the autoresizing mask is
    // switched back on so that an explicit frame counts again, and the widget takes the frame the
    // canvas has at this moment.
    if (!layout) {
        MVLogError("Dual mask widget layout: %s", layout.error().description().c_str());
        (void)widgetView_->setTranslatesAutoresizingMaskIntoConstraints(true);
        widgetView_->setFrame(mvView_->frame());
    }
}

void QVDualMaskWidgetBehavior::updateWithTransform(const pf::AffineTransform& transform) {
    // The strong reference lasts until the end of the pass, so the provider cannot go away between
    // the two reads below.
    auto provider = stateProvider_.lock();
    MVAssert(provider != nullptr, "State provider for this behavior was released");
    // While hidden, the stored type, the stored state and the layers' paths stay as the last
    // visible pass left them; they catch up on the first pass after the widget is shown.
    if (isWidgetHidden()) return;
    // Type and state are stored before the transform and the paths are computed, since both come
    // from these members. The other order would draw the previous pass's mask.
    setMaskType(provider->maskType());
    maskState_ = provider->maskState();
    const pf::AffineTransform place = widgetTransformWithBaseTransform(transform);
    // Works on its own copy of the optional path. A path of none skips the transform and goes on
    // as none, which clears the layer in the view.
    auto placed = [&](std::optional<pf::Path> path) {
        if (path) path->apply(place);
        return path;
    };
    qv_performWithoutAnimation([&] {
        widgetView_->setCenterHandlePath(placed(centerHandlePath()));
        widgetView_->setWidgetBodyPath(placed(widgetBodyPath()));
        widgetView_->setSpreadHandlesPath(placed(spreadHandlesPath()));
    });
}

bool QVDualMaskWidgetBehavior::isWidgetHidden() const { return widgetView_->isHidden(); }
void QVDualMaskWidgetBehavior::setIsWidgetHidden(bool hidden) { widgetView_->setHidden(hidden); }
double QVDualMaskWidgetBehavior::widgetOpacity() const { return widgetView_->alpha(); }
void QVDualMaskWidgetBehavior::setWidgetOpacity(double opacity) { widgetView_->setAlpha(opacity); }
std::optional<pf::Color> QVDualMaskWidgetBehavior::centerHandleFillColor() const {
    return widgetView_->centerHandleFillColor();
}
void QVDualMaskWidgetBehavior::setCenterHandleFillColor(const std::optional<pf::Color>& color) {
    MVParameterAssert(color.has_value(), "The centre handle needs a fill colour");
    widgetView_->setCenterHandleFillColor(color);
}

void QVDualMaskWidgetBehavior::setMaskType(const std::optional<QVDualMaskType>& type) {
    MVAssert(type.has_value(), "Dual-mask state provider must provide mask type");
    maskType_ = type;
}

// Read afresh on each call, so zoom, pan and size changes of the canvas need no notification here.
QVDualMaskWidgetMetrics QVDualMaskWidgetBehavior::metrics() const {
    QVDualMaskWidgetMetrics m;
    m.contentScaleFactor = mvView_->contentScaleFactor();
    m.zoomScale = mvView_->zoomScale();
    const cv::Size2d content = mvView_->contentSize();
    // Both content corners are converted to view points, so their difference already includes the
    // zoom while the pan cancels out.
    const pf::Point a = convertPointFromContentToView(*mvView_, pf::Point{0, 0});
    const pf::Point b = convertPointFromContentToView(*mvView_, pf::Point{content.width, content.height});
    const pf::Rect bounds = mvView_->bounds();
    const float contentDiagonal = std::hypot(static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y));
    const float boundsDiagonal =
        std::hypot(static_cast<float>(bounds.size.width), static_cast<float>(bounds.size.height));
    // If the mask centre lies in the content and some of the content is visible, no point of the
    // view is farther from the centre than the two diagonals together. Content covering 300 by 400
    // points in a view of 300 by 400 gives 500 + 500 = 1000.
    m.linearEdgeLength = contentDiagonal + boundsDiagonal;
    return m;
}

std::optional<pf::Path> QVDualMaskWidgetBehavior::centerHandlePath() const {
    return maskType_ ? centerHandlePathFor(*maskType_) : std::nullopt;
}

std::optional<pf::Path> QVDualMaskWidgetBehavior::widgetBodyPath() const {
    MVAssert(maskType_.has_value(), "Dual-mask type must be set before generating widget body path");
    return widgetBodyPathFor(*maskType_, maskState_, metrics());
}

std::optional<pf::Path> QVDualMaskWidgetBehavior::spreadHandlesPath() const {
    return maskType_ ? spreadHandlesPathFor(*maskType_, maskState_, metrics(), spreadHandlesDirection_)
                     : std::nullopt;
}

// The transform yields framebuffer pixels, while the widget is laid out in view points, hence the
// division by the content scale factor. A centre landing on pixel (600, 900) at a factor of 3 is
// at point (200, 300).
pf::Point QVDualMaskWidgetBehavior::centerOnScreenWithTransform(const pf::AffineTransform& transform) const {
    const pf::Point framebuffer = transform.apply(pf::Point{maskState_.center.x, maskState_.center.y});
    const double s = mvView_->contentScaleFactor();
    return {framebuffer.x / s, framebuffer.y / s};
}

pf::AffineTransform QVDualMaskWidgetBehavior::widgetTransformWithBaseTransform(
    const pf::AffineTransform& transform) const {
    const pf::Point centre = centerOnScreenWithTransform(transform);
    // The rotation must come first, while the mask centre is still the origin; translating first
    // would swing the whole widget around the view's corner. With a quarter turn and the centre at
    // (200, 300), the local point (10, 0) goes to (0, 10) and then to (200, 310).
    return pf::AffineTransform::makeRotation(maskState_.angle)
        .concatenating(pf::AffineTransform::makeTranslation(centre.x, centre.y));
}

pf::Path QVDualMaskWidgetBehavior::circleWithCenter(pf::Point center, double radius) {
    pf::Path path;
    // Clockwise on the y-down screen: the angle grows from 0 to a whole turn.
    path.addArc(center, radius, 0, 2 * std::numbers::pi, false);
    return path;
}

std::optional<pf::Path> QVDualMaskWidgetBehavior::centerHandlePathFor(const QVDualMaskType& type) {
    if (!qv_dualMaskTypeHasWidget(type)) return std::nullopt;
    // The radius takes no zoom factor, so the handle keeps its size on screen however far the
    // canvas is zoomed.
    return circleWithCenter({0, 0}, kCenterHandleRadius);
}

// Half the diameter is brought to view points and then zoomed: a diameter of 600 at scale factor 3
// and zoom 2 gives 300 / 3 * 2 = 200 points.
double QVDualMaskWidgetBehavior::transformedWidgetRadius(const QVDualMaskState& state,
                                                         const QVDualMaskWidgetMetrics& metrics) {
    return state.diameter * 0.5 / metrics.contentScaleFactor * metrics.zoomScale;
}

std::optional<pf::Path> QVDualMaskWidgetBehavior::widgetBodyPathFor(const QVDualMaskType& type,
                                                                    const QVDualMaskState& state,
                                                                    const QVDualMaskWidgetMetrics& metrics) {
    const double r = transformedWidgetRadius(state, metrics);
    const double L = metrics.linearEdgeLength;
    pf::Path path;
    switch (type.value()) {
        case QVDualMaskTypeRadial:
            return circleWithCenter({0, 0}, r);
        case QVDualMaskTypeLinear:
            // The gap equals the centre handle's radius, so the two halves start at the edge of
            // the handle's circle rather than crossing it. The second moveTo starts a separate
            // subpath, which keeps the gap open.
            path.moveTo({-L, 0});
            path.lineTo({-kLinearGap, 0});
            path.moveTo({kLinearGap, 0});
            path.lineTo({L, 0});
            return path;
        case QVDualMaskTypeMirror:
            path.moveTo({-2 * L, -r});
            path.lineTo({2 * L, -r});
            path.moveTo({-2 * L, r});
            path.lineTo({2 * L, r});
            return path;
        default:
            // Types without an outline yield no path, which is different from an empty one: the
            // view is told to clear the layer.
            return std::nullopt;
    }
}

double QVDualMaskWidgetBehavior::spreadHandlesOffset(const QVDualMaskType& type, const QVDualMaskState& state,
                                                     const QVDualMaskWidgetMetrics& metrics) {
    // The zoom is left out on purpose of this part: the distance from body to chevron depends on
    // the spread alone, and even a spread of 0 leaves 150 / s points. With spread 0.5 and s = 2 it
    // is (50 + 150) / 2 = 100 points; a radial body of radius 200 then puts the chevrons 300
    // points from the centre.
    const double beyond = (100 * state.spread + 150) / metrics.contentScaleFactor;
    if (type.value() == QVDualMaskTypeLinear) return beyond;
    return beyond + transformedWidgetRadius(state, metrics);
}

double QVDualMaskWidgetBehavior::spreadHandlesYOffset(std::uint64_t direction) {
    // Any direction other than inward is treated as outward.
    return direction == QVSpreadHandlesDirectionInward ? -kSpreadHandleDepth : kSpreadHandleDepth;
}

std::optional<pf::Path> QVDualMaskWidgetBehavior::spreadHandlesPathFor(const QVDualMaskType& type,
                                                                       const QVDualMaskState& state,
                                                                       const QVDualMaskWidgetMetrics& metrics,
                                                                       std::uint64_t direction) {
    if (!qv_dualMaskTypeHasWidget(type)) return std::nullopt;
    const double o = spreadHandlesOffset(type, state, metrics);
    const double e = spreadHandlesYOffset(direction);
    const double w = kSpreadHandleHalfWidth;
    pf::Path path;
    // The tips sit at distance o from the centre and e moves only the arms. For o = 100 and
    // outward (e = 4) the upper tip is at y = -100 and its arms at -96, so it points away from the
    // centre; inward (e = -4) puts the arms at -104 and turns it round. The lower chevron is the
    // same shape mirrored in the mask line.
    path.moveTo({-w, e - o});
    path.lineTo({0, -o});
    path.lineTo({w, e - o});
    path.moveTo({-w, o - e});
    path.lineTo({0, o});
    path.lineTo({w, o - e});
    return path;
}
