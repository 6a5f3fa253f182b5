/*
 * Holds the editing state of a tone curve and the view that draws and edits it. A touch arrives in
 * view points, goes through viewToModel, and changes the model, which keeps the selected point
 * apart from the rest and recomputes the curve from both. The view then asks for a display pass,
 * in which displayLayer rebuilds the curve and circle paths and hands them to the shape layers.
 * The histogram follows its own path, rebuilt on layout or when new values come. Layers and model
 * exist only after setup, so a view has to come from make.
 */
#include "app/features/tone/adjust/QVCurvesModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "MVKit/MVAssert.h"
#include "app/features/tone/adjust/QVCurvesView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/animation/AnimatablePath.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/render/Transaction.h"

pf::Dictionary QVCurvesModel::defaultControlPoints() {
    pf::Dictionary d;
    d.set(pf::Value(0), pf::Value(0));
    d.set(pf::Value(1), pf::Value(1));
    return d;
}

// The dictionary is filled on first use, which is why the member is mutable. Code that
// dereferences mutableControlPoints_ directly has to call this first, or the optional may still be
// empty.
const pf::Dictionary& QVCurvesModel::mutableControlPoints() const {
    if (!mutableControlPoints_) mutableControlPoints_ = defaultControlPoints();
    return *mutableControlPoints_;
}

// Starts from the same default points as mutableControlPoints(), so the curve and the points agree
// even before the first edit.
QVCurvesInterpolator& QVCurvesModel::interpolator() const {
    if (!interpolator_) interpolator_.emplace(defaultControlPoints());
    return *interpolator_;
}

pf::Dictionary QVCurvesModel::controlPoints() const {
    return interpolator().controlPoints();
}

void QVCurvesModel::setControlPoints(const pf::Dictionary& controlPoints) {
    // Checked first, so that refused points leave the selection and the points as they were.
    MVParameterAssert(controlPoints.size() >= 2, "Cubic interpolator should recieve at least two control points.");
    const pf::Status status = QVCurvesInterpolator::validationStatus(controlPoints);
    MVParameterAssert(status.ok(), "Control points are not a curve: %s",
                      status.ok() ? "" : status.error().localizedDescription().c_str());
    // The old selection has to go before the recomputation, because calculateCurves() would
    // otherwise merge it into the new points.
    selectedPoint_.reset();
    mutableControlPoints_ = controlPoints;
    calculateCurves();
}

// Joins the selected point to the others just for the interpolator; mutableControlPoints_ itself
// stays without it, so a drag leaves no trail of old positions behind. The change is made inside
// changeValue so that observers of "controlPoints" are told of it.
void QVCurvesModel::calculateCurves() {
    pf::Dictionary all = mutableControlPoints();
    if (selectedPoint_) all.set(pf::Value(selectedPoint_->x), pf::Value(selectedPoint_->y));
    changeValue("controlPoints", [&] { interpolator().setControlPoints(all); });
}

void QVCurvesModel::addControlPoint(pf::Point point) {
    // Called for its side effect: it fills the optional that the next line dereferences.
    mutableControlPoints();
    mutableControlPoints_->set(pf::Value(point.x), pf::Value(point.y));
    calculateCurves();
}

bool QVCurvesModel::selectControlPointNearPoint(pf::Point point) {
    // The former selection goes back first, so it competes with the other points and can be chosen
    // again.
    deselectSelectedPoint();
    double best = std::numeric_limits<double>::max();
    std::optional<pf::Value> chosen;
    for (const auto& [key, value] : mutableControlPoints()) {
        const double kx = key.floatValue(), vy = value.floatValue();
        const double d = std::hypot(point.x - kx, point.y - vy);
        // Both comparisons are strict: a point exactly 0.125 away is not taken, and of two equally
        // near points the first one met stays. For a touch at (0.5, 0.5), points at (0.45, 0.5)
        // and (0.6, 0.5) are both in reach, and the first wins with 0.05 against 0.1.
        if (d < kSelectionRadius && d < best) {
            best = d;
            chosen = key;
            selectedPoint_ = pf::Point{kx, vy};
        }
    }
    if (!chosen) return false;
    // Removal waits until the loop is over, so the dictionary is not changed while it is iterated.
    // The curve needs no recomputation, since the same points still make it up.
    mutableControlPoints_->remove(*chosen);
    return true;
}

void QVCurvesModel::addControlPointNearPoint(pf::Point point) {
    MVParameterAssert(!selectControlPointNearPoint(point));
    addControlPoint(closestPointOnCurveToPoint(point));
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Control Point.Add"));
}

// Finds the gap between unselected points that holds the selected x and shrinks it by the spacing
// on each side that has a neighbour. With others at 0.3 and 0.8 and the selected point at 0.5, the
// result is (0.35, 0.75). As the gap is looked up from the current x rather than from the touch, a
// fast drag cannot jump over a neighbour.
std::pair<double, double> QVCurvesModel::constraintSelectedMovement() const {
    MVAssert(selectedPoint_, "No point is selected");
    const double g = selectedPoint_->x;
    std::vector<double> keys;
    // The order matters: the first and last keys are taken as the ends and adjacent keys as
    // neighbours.
    for (const pf::Value& key : sortedKeys(mutableControlPoints())) keys.push_back(key.floatValue());
    MVAssert(!keys.empty(), "No valid range with %lu control points for selected point at postion: %f",
             static_cast<unsigned long>(keys.size()), g);
    // Left of every other point, the only limits are the edge of the unit square and the first
    // neighbour. If that neighbour is nearer the edge than the spacing, for example at 0.03, both
    // bounds become 0. The next line mirrors this at 1.
    if (g < keys.front()) return {0.0, std::max(keys.front() - kMinimumSpacing, 0.0)};
    if (g > keys.back()) return {std::min(keys.back() + kMinimumSpacing, 1.0), 1.0};
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const double v = keys[i], u = keys[i + 1];
        if (v <= g && g < u) {
            // Neighbours closer than the spacing: the point stays midway, off both of them.
            if (!(v + kMinimumSpacing < u)) return {(v + u) / 2, (v + u) / 2};
            return {v + kMinimumSpacing, u - kMinimumSpacing};
        }
    }
    // The cases above cover every x except one equal to the last key (or a NaN), so arriving here
    // means the selected point shares its x with another.
    MVAssert(false, "No valid range with %lu control points for selected point at postion: %f",
             static_cast<unsigned long>(keys.size()), g);
    return {g, g};
}

// Compares as floats because the keys are read back with floatValue(): two doubles that differ
// only beyond float precision would count as different here but as the same x there.
bool QVCurvesModel::landsOnAPoint(double x) const {
    const float fx = static_cast<float>(x);
    for (const auto& [key, value] : mutableControlPoints())
        if (key.floatValue() == fx) return true;
    return false;
}

void QVCurvesModel::moveSelectedPoint(pf::Point point) {
    if (!selectedPoint_) return;
    const auto [lower, upper] = constraintSelectedMovement();
    // The upper bound is applied last and so has the final word. std::clamp would require lower <=
    // upper, which does not hold for a gap between 0.05 and 0.1: neighbours at 0.5 and 0.56 give
    // (0.55, 0.51), and x becomes 0.51, still between them.
    double x = std::max(lower, point.x);
    x = std::min(upper, x);
    const double y = std::clamp(point.y, 0.0, 1.0);
    // Two points on one x would be no curve: the point then keeps its x.
    if (landsOnAPoint(x)) x = selectedPoint_->x;
    selectedPoint_ = pf::Point{x, y};
    calculateCurves();
}

// The point is copied out and the selection cleared before it is added, so the recomputation in
// addControlPoint() already sees it as an ordinary point.
void QVCurvesModel::deselectSelectedPoint() {
    if (!selectedPoint_) return;
    const pf::Point point = *selectedPoint_;
    selectedPoint_.reset();
    addControlPoint(point);
}

void QVCurvesModel::removeSelectedPoint() {
    // The size counts only the unselected points. With three points in all, two remain and the
    // removal goes ahead; with two in all, one remains and it is declined.
    if (!selectedPoint_ || mutableControlPoints().size() < 2) return;
    // Clearing the selection is the whole removal, because selecting the point had already taken
    // it out of the dictionary.
    selectedPoint_.reset();
    calculateCurves();
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Control Point.Remove"));
}

// A linear search over the samples, where sample i stands at x = i / 255, so sample 51 is at 0.2.
// Sample 0 is only the starting candidate: the first finite distance measured in the loop replaces
// it.
pf::Point QVCurvesModel::closestPointOnCurveToPoint(pf::Point point) const {
    const cv::Mat_<double>& curve = curveValues();
    MVAssert(curve.cols, "Curve should include more than 0 values.");
    double best = std::numeric_limits<double>::max();
    pf::Point candidate{0, curve(0)};
    for (int i = 1; i < curve.cols; ++i) {
        const double t = i / 255.0;
        const double d = std::hypot(t - point.x, curve(i) - point.y);
        if (d < best) {
            best = d;
            candidate = {t, curve(i)};
        }
    }
    return candidate;
}

// This limit is tighter than the selection radius. A tap 0.1 away from the nearest sample is not
// near the curve, even when a control point lies within 0.125 of it.
bool QVCurvesModel::isCurveNearPoint(pf::Point point) const {
    const pf::Point closest = closestPointOnCurveToPoint(point);
    return std::hypot(closest.x - point.x, closest.y - point.y) < kCurveNearDistance;
}

// --- The curves view: the editor drawn over the canvas (QVCurvesView.h).

QVCurvesView::QVCurvesView(const pf::Rect& frame) : QVView(frame) {}

QVCurvesView::~QVCurvesView() = default;

// Setup cannot move into the constructor: it calls shared_from_this(), which works only once a
// shared_ptr owns the view.
std::shared_ptr<QVCurvesView> QVCurvesView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVCurvesView>(frame);
    view->setup();
    return view;
}

void QVCurvesView::setup() {
    model_ = std::make_shared<QVCurvesModel>();
    setupLayers();
    // The first layout draws it, without animation.
    histogramValues_ = createConstantHistogram();
    setupGestureRecognizers();
}

void QVCurvesView::setupGestureRecognizers() {
    auto self = shared_from_this();
    auto pan = pf::PanGestureRecognizer::make();
    pan->addTarget(self, [this](pf::GestureRecognizer& r) { didPan(r); });
    addGestureRecognizer(pan);
    auto tap = pf::TapGestureRecognizer::make();
    tap->addTarget(self, [this](pf::GestureRecognizer& r) { didTap(r); });
    addGestureRecognizer(tap);
    auto longPress = pf::LongPressGestureRecognizer::make();
    longPress->setMinimumPressDuration(kLongPressDuration);
    longPress->addTarget(self, [this](pf::GestureRecognizer& r) { didLongPress(r); });
    addGestureRecognizer(longPress);
}

void QVCurvesView::setupDrawingLayer(pf::ShapeLayer& shape) {
    shape.setFillColor(pf::Color::clear());
    shape.setShadowColor(pf::Color::black());
    shape.setShadowOpacity(0.25);
    shape.setShadowOffset(pf::Size{0, 0});
    shape.setShadowRadius(0.5);
}

// The order of the addSublayer calls is the stacking order: histogram at the back, then circles
// and curve, with the selected circle in front. The colour is applied last because
// updateCurveColor() dereferences four of these layers.
void QVCurvesView::setupLayers() {
    qv_performWithoutAnimation([&] {
        histogramBackgroundLayer_ = pf::ShapeLayer::make();
        layer()->addSublayer(histogramBackgroundLayer_);
        histogramPathLayer_ = pf::ShapeLayer::make();
        layer()->addSublayer(histogramPathLayer_);
        circlesLayer_ = pf::ShapeLayer::make();
        setupDrawingLayer(*circlesLayer_);
        layer()->addSublayer(circlesLayer_);
        curveLayer_ = pf::ShapeLayer::make();
        setupDrawingLayer(*curveLayer_);
        layer()->addSublayer(curveLayer_);
        // The curve shows outside the control points' circles only.
        curveMaskLayer_ = pf::ShapeLayer::make();
        curveMaskLayer_->setFillColor(pf::Color::white());
        curveMaskLayer_->setLineWidth(0);
        curveMaskLayer_->setFillRule(pf::FillRule::EvenOdd);
        curveLayer_->setMask(curveMaskLayer_);
        selectedCircleLayer_ = pf::ShapeLayer::make();
        layer()->addSublayer(selectedCircleLayer_);
        updateCurveColor(curveColor_);
    });
}

// --- Properties.

pf::Dictionary QVCurvesView::controlPoints() const {
    return model_->controlPoints();
}

void QVCurvesView::setControlPoints(const pf::Dictionary& controlPoints) {
    model_->setControlPoints(controlPoints);
    setNeedsDisplay();
}

void QVCurvesView::setCurveColor(const pf::Color& color) {
    curveColor_ = color;
    updateCurveColor(color);
    setNeedsDisplay();
}

void QVCurvesView::updateCurveColor(const pf::Color& color) {
    qv_performWithoutAnimation([&] {
        curveLayer_->setStrokeColor(color);
        circlesLayer_->setStrokeColor(color);
        curveMaskLayer_->setFillColor(color);
        selectedCircleLayer_->setFillColor(color);
        selectedCircleLayer_->setStrokeColor(color);
    });
}

void QVCurvesView::setHistogramColor(const pf::Color& color) {
    histogramColor_ = color;
    qv_performWithoutAnimation([&] { histogramPathLayer_->setFillColor(color); });
    setNeedsDisplay();
}

bool QVCurvesView::histogramValuesInRange(const cv::Mat_<float>& values) {
    // A NaN compares false both ways: it is out of range too.
    for (float v : values)
        if (!(v >= 0 && v <= 1)) return false;
    return true;
}

cv::Mat_<float> QVCurvesView::createConstantHistogram() {
    return cv::Mat_<float>(kNumberOfBins, 1, 0.5f);
}

void QVCurvesView::setHistogramValues(const cv::Mat_<float>& values) {
    MVAssert(values.rows == kNumberOfBins && histogramValuesInRange(values), "Invalid histogram values");
    // A cv::Mat copy shares its data with the source; the clone keeps later writes by the caller
    // out of the stored histogram.
    histogramValues_ = values.clone();
    updateAndAnimateHistogramValues();
}

void QVCurvesView::setFastRendering(bool fastRendering) {
    fastRendering_ = fastRendering;
}

// --- Geometry.

pf::Point QVCurvesView::modelToView(pf::Point p) const {
    const pf::Rect b = bounds();
    return {kCurveInset + p.x * (b.width() - 2 * kCurveInset),
            kCurveInset + (1 - p.y) * (b.height() - kHistogramHeight - 1 - 12)};
}

// The exact inverse of modelToView(), so the two have to change together. It needs a view wider
// than 14 points and taller than 72, otherwise the divisors are zero or negative. Touches outside
// the curve area give values outside [0, 1]: in a view of 214 by 172, (0, 0) becomes (-0.035,
// 1.07).
pf::Point QVCurvesView::viewToModel(pf::Point p) const {
    const pf::Rect b = bounds();
    return {(p.x - kCurveInset) / (b.width() - 2 * kCurveInset),
            1 - (p.y - kCurveInset) / (b.height() - kHistogramHeight - 1 - 12)};
}

pf::Point QVCurvesView::curvePathBoundsModelToView(pf::Point p) const {
    return {p.x * bounds().width(), modelToView(p).y};
}

pf::Path QVCurvesView::circleWithCenter(pf::Point center, double radius) {
    pf::Path path;
    // A whole turn with the angle growing: one full circle in view coordinates.
    path.addArc(center, radius, 0, 2 * std::numbers::pi, false);
    return path;
}

// --- Paths.

void QVCurvesView::updateCurvePath() {
    const cv::Mat_<double>& s = model_->curveValues();
    pf::Path path;
    // With fewer than two samples there are no two ends to draw, and the path is left empty.
    if (s.cols < 2) {
        curvePath_ = path;
        return;
    }
    const int last = s.cols - 1;
    const double w = bounds().width();
    const double y0 = modelToView({0, s(0)}).y, yn = modelToView({1, s(last)}).y;
    path.moveTo({0, y0});
    path.lineTo({kFlatEndLength, y0});
    // The first and last samples are left out here because the flat ends already draw their
    // heights. In a view 214 wide the line runs flat from 0 to 6, goes on to sample 1 at about
    // 7.8, and is flat again from 208 to 214.
    for (int i = 1; i < last; ++i) path.lineTo(modelToView({i / 255.0, s(i)}));
    path.lineTo({w - kFlatEndLength, yn});
    path.lineTo({w, yn});
    curvePath_ = std::move(path);
}

void QVCurvesView::updateAllCirclesPath() {
    pf::Path path;
    // controlPoints() includes the selected point, so it gets a ring and a hole in the curve's
    // mask too; its filled circle is drawn on top from a separate path.
    for (const auto& [key, value] : model_->controlPoints())
        path.addPath(circleWithCenter(modelToView({key.floatValue(), value.floatValue()}), kCircleRadius));
    circlesPath_ = std::move(path);
}

void QVCurvesView::updateSelectedCirclePath() {
    const auto& selected = model_->selectedPoint();
    selectedCirclePath_ = selected ? circleWithCenter(modelToView(*selected), kCircleRadius) : pf::Path();
}

void QVCurvesView::updateHistogramPath() {
    const pf::Rect b = bounds();
    const double w = b.width(), h = b.height();
    const int rows = histogramValues_.rows;
    pf::Path path;
    path.moveTo({0, h});
    // Each bin is one vertex at its left edge, and the last one slopes down to the bottom right
    // corner. In a view 172 high a value of 0.5 gives 172 - 59 * 0.5 = 142.5.
    for (int i = 0; i < rows; ++i) path.lineTo({w * i / rows, h - kHistogramHeight * histogramValues_(i)});
    path.lineTo({w, h});
    path.closeSubpath();
    histogramPath_ = std::move(path);
}

void QVCurvesView::updateHistogramPathDrawing() {
    updateHistogramPath();
    // A running animation was built from paths of the old size, so it is dropped before the new
    // path is set.
    stopHistogramAnimation();
    qv_performWithoutAnimation([&] { histogramPathLayer_->setPath(histogramPath_); });
}

void QVCurvesView::updateHistogramBackground() {
    const pf::Rect b = bounds();
    qv_performWithoutAnimation([&] {
        histogramBackgroundLayer_->setFillColor(qv_adjustWidgetBackgroundColor().withAlpha(kHistogramBackgroundAlpha));
        histogramBackgroundLayer_->setPath(
            pf::Path::withRect(pf::Rect::make(0, b.height() - kHistogramHeight, b.width(), kHistogramHeight)));
    });
}

void QVCurvesView::updateLayers() {
    qv_performWithoutAnimation([&] {
        circlesLayer_->setPath(circlesPath_);
        // While the curve moves to a new place after a removal, its layer follows the animation.
        if (!isDuringCurvesAnimation()) curveLayer_->setPath(curvePath_);
        // Under the even-odd rule a place inside the bounds but outside the circles is enclosed
        // once and is filled, while a place inside one circle is enclosed twice and becomes a
        // hole.
        pf::Path mask = circlesPath_;
        mask.addPath(rectPath_);
        curveMaskLayer_->setPath(std::move(mask));
        selectedCircleLayer_->setPath(selectedCirclePath_);
    });
}

void QVCurvesView::updateDrawing() {
    updateCurvePath();
    updateAllCirclesPath();
    updateSelectedCirclePath();
    updateLayers();
}

void QVCurvesView::layoutSubviews() {
    QVView::layoutSubviews();
    const pf::Rect area = pf::Rect::make(0, 0, bounds().width(), bounds().height());
    // updateLayers() builds the mask from this rectangle. It has to be kept at the current size,
    // or the curve would be cut off at the old bounds.
    rectPath_ = pf::Path::withRect(area);
    // The curve is drawn through its mask, and a masked layer shows only within its own frame and
    // its mask's: both cover the view, at its origin, so the paths stay in the view's coordinates.
    qv_performWithoutAnimation([&] {
        curveLayer_->setFrame(area);
        curveMaskLayer_->setFrame(area);
    });
    // The display pass does not touch the histogram, so a change of size has to rebuild its path
    // and background here.
    updateHistogramPathDrawing();
    updateHistogramBackground();
    setNeedsDisplay();
}

bool QVCurvesView::displayLayer(pf::Layer& shown) {
    if (&shown != layer().get()) return QVView::displayLayer(shown);
    // The drawing is all in the shape layers' paths: nothing is drawn into the view's own layer.
    updateDrawing();
    return true;
}

// --- Animations.

void QVCurvesView::animatePathForLayer(pf::ShapeLayer& shape, const pf::Path& endPath, double duration) {
    pf::Transaction::begin();
    pf::Transaction::setAnimationDuration(duration);
    auto animation = pf::BasicAnimation::withKeyPath("path");
    animation->setDuration(duration);
    animation->setFromValue(pf::AnimatablePath::box(shape.path()));
    animation->setToValue(pf::AnimatablePath::box(endPath));
    shape.addAnimation(*animation, std::string(kPathAnimationKey));
    pf::Transaction::commit();
    qv_performWithoutAnimation([&] { shape.setPath(endPath); });
}

bool QVCurvesView::isDuringCurvesAnimation() const {
    return curveLayer_->animationForKey(kPathAnimationKey) != nullptr;
}

bool QVCurvesView::isDuringHistogramAnimation() const {
    return histogramPathLayer_->animationForKey(kPathAnimationKey) != nullptr;
}

void QVCurvesView::stopCurvesAnimation() {
    curveLayer_->removeAnimationForKey(kPathAnimationKey);
}

void QVCurvesView::stopHistogramAnimation() {
    histogramPathLayer_->removeAnimationForKey(kPathAnimationKey);
}

void QVCurvesView::updateAndAnimateControlPoints() {
    updateCurvePath();
    // A second change during a running animation does not start another one: the curve jumps
    // straight to its newest shape. The animation has to be removed first, since updateLayers()
    // leaves the curve's path alone while it is present.
    if (isDuringCurvesAnimation()) {
        stopCurvesAnimation();
        qv_performWithoutAnimation([&] { curveLayer_->setPath(curvePath_); });
        setNeedsDisplay();
    } else {
        animatePathForLayer(*curveLayer_, curvePath_, kPathAnimationDuration);
    }
}

void QVCurvesView::updateAndAnimateHistogramValues() {
    updateHistogramPath();
    if (isDuringHistogramAnimation()) {
        stopHistogramAnimation();
        qv_performWithoutAnimation([&] { histogramPathLayer_->setPath(histogramPath_); });
        setNeedsDisplay();
    } else {
        animatePathForLayer(*histogramPathLayer_, histogramPath_, kPathAnimationDuration);
    }
}

// --- Gestures.

void QVCurvesView::didTap(pf::GestureRecognizer& recognizer) {
    if (recognizer.state() != pf::GestureRecognizerState::Ended) return;
    tapAtLocation(recognizer.locationInView(this));
}

void QVCurvesView::didLongPress(pf::GestureRecognizer& recognizer) {
    // Began comes once per press, while the finger is still down; acting on later states as well
    // could remove a second point.
    if (recognizer.state() != pf::GestureRecognizerState::Began) return;
    longPressAtLocation(recognizer.locationInView(this));
}

void QVCurvesView::didPan(pf::GestureRecognizer& recognizer) {
    panAtLocation(recognizer.state(), recognizer.locationInView(this));
}

void QVCurvesView::tapAtLocation(pf::Point location) {
    const pf::Point p = viewToModel(location);
    if (model_->isCurveNearPoint(p)) {
        // A tap on a point selects it; on the curve away from every point it adds one.
        if (!model_->selectControlPointNearPoint(p)) addControlPoint(p);
    } else {
        model_->deselectSelectedPoint();
    }
    setNeedsDisplay();
}

void QVCurvesView::addControlPoint(pf::Point p) {
    // One locked pointer serves both calls, so the delegate stays alive across the edit and hears
    // both halves of it.
    auto delegate = delegate_.lock();
    if (delegate) delegate->curvesViewWillAddControlPoint(*this);
    model_->addControlPointNearPoint(p);
    if (delegate) delegate->curvesViewDidAddControlPoint(*this);
}

void QVCurvesView::longPressAtLocation(pf::Point location) {
    const pf::Point p = viewToModel(location);
    // The curve test comes first, so a press away from the curve leaves the selection untouched.
    if (model_->isCurveNearPoint(p) && model_->selectControlPointNearPoint(p)) removeSelectedPoint();
}

void QVCurvesView::removeSelectedPoint() {
    auto delegate = delegate_.lock();
    if (delegate) delegate->curvesViewWillRemoveControlPoint(*this);
    model_->removeSelectedPoint();
    // If the model declined the removal, the curve is unchanged and the animation leads to the
    // same shape.
    updateAndAnimateControlPoints();
    setNeedsDisplay();
    if (delegate) delegate->curvesViewDidRemoveControlPoint(*this);
}

void QVCurvesView::panAtLocation(pf::GestureRecognizerState state, pf::Point location) {
    const pf::Point p = viewToModel(location);
    auto delegate = delegate_.lock();
    // The delegate hears the beginning and end of each drag even when no point was in reach, but
    // moves only while one is selected. Fast rendering is switched on after the beginning is
    // reported and off before the end is, so the delegate reads it as off in the final call.
    switch (state) {
        case pf::GestureRecognizerState::Began:
            (void)model_->selectControlPointNearPoint(p);
            if (delegate) {
                delegate->curvesViewControlPointMovementBegan(*this);
                setFastRendering(true);
            }
            QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::ControlPointMove));
            break;
        case pf::GestureRecognizerState::Changed:
            if (model_->selectedPoint()) {
                model_->moveSelectedPoint(p);
                if (delegate) delegate->curvesViewControlPointMoved(*this);
            }
            break;
        case pf::GestureRecognizerState::Ended:
        case pf::GestureRecognizerState::Cancelled:
            // The dragged point returns among the others where it was left, and the point nearest
            // the lift-off (normally the same one) is selected. A cancelled drag ends the same
            // way, so that the owner's step and its direct rendering end with it.
            (void)model_->selectControlPointNearPoint(p);
            if (delegate) {
                setFastRendering(false);
                delegate->curvesViewControlPointMovementEnded(*this);
            }
            break;
        default:
            break;
    }
    setNeedsDisplay();
}
