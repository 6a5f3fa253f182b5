#include "app/features/tone/adjust/QVCurvesModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MVKit/MVAssert.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"

pf::Dictionary QVCurvesModel::defaultControlPoints() {
    pf::Dictionary d;
    d.set(pf::Value(0), pf::Value(0));
    d.set(pf::Value(1), pf::Value(1));
    return d;
}

const pf::Dictionary& QVCurvesModel::mutableControlPoints() const {
    if (!mutableControlPoints_) mutableControlPoints_ = defaultControlPoints();
    return *mutableControlPoints_;
}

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
    selectedPoint_.reset();
    mutableControlPoints_ = controlPoints;
    calculateCurves();
}

void QVCurvesModel::calculateCurves() {
    pf::Dictionary all = mutableControlPoints();
    if (selectedPoint_) all.set(pf::Value(selectedPoint_->x), pf::Value(selectedPoint_->y));
    changeValue("controlPoints", [&] { interpolator().setControlPoints(all); });
}

void QVCurvesModel::addControlPoint(pf::Point point) {
    mutableControlPoints();
    mutableControlPoints_->set(pf::Value(point.x), pf::Value(point.y));
    calculateCurves();
}

bool QVCurvesModel::selectControlPointNearPoint(pf::Point point) {
    deselectSelectedPoint();
    double best = std::numeric_limits<double>::max();
    std::optional<pf::Value> chosen;
    for (const auto& [key, value] : mutableControlPoints()) {
        const double kx = key.floatValue(), vy = value.floatValue();
        const double d = std::hypot(point.x - kx, point.y - vy);
        if (d < kSelectionRadius && d < best) {
            best = d;
            chosen = key;
            selectedPoint_ = pf::Point{kx, vy};
        }
    }
    if (!chosen) return false;
    mutableControlPoints_->remove(*chosen);
    return true;
}

void QVCurvesModel::addControlPointNearPoint(pf::Point point) {
    MVParameterAssert(!selectControlPointNearPoint(point));
    addControlPoint(closestPointOnCurveToPoint(point));
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Control Point.Add"));
}

std::pair<double, double> QVCurvesModel::constraintSelectedMovement() const {
    MVAssert(selectedPoint_, "No point is selected");
    const double g = selectedPoint_->x;
    std::vector<double> keys;
    for (const pf::Value& key : sortedKeys(mutableControlPoints())) keys.push_back(key.floatValue());
    MVAssert(!keys.empty(), "No valid range with %lu control points for selected point at postion: %f",
             static_cast<unsigned long>(keys.size()), g);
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
    MVAssert(false, "No valid range with %lu control points for selected point at postion: %f",
             static_cast<unsigned long>(keys.size()), g);
    return {g, g};
}

bool QVCurvesModel::landsOnAPoint(double x) const {
    const float fx = static_cast<float>(x);
    for (const auto& [key, value] : mutableControlPoints())
        if (key.floatValue() == fx) return true;
    return false;
}

void QVCurvesModel::moveSelectedPoint(pf::Point point) {
    if (!selectedPoint_) return;
    const auto [lower, upper] = constraintSelectedMovement();
    double x = std::max(lower, point.x);
    x = std::min(upper, x);
    const double y = std::clamp(point.y, 0.0, 1.0);
    // Two points on one x would be no curve: the point then keeps its x.
    if (landsOnAPoint(x)) x = selectedPoint_->x;
    selectedPoint_ = pf::Point{x, y};
    calculateCurves();
}

void QVCurvesModel::deselectSelectedPoint() {
    if (!selectedPoint_) return;
    const pf::Point point = *selectedPoint_;
    selectedPoint_.reset();
    addControlPoint(point);
}

void QVCurvesModel::removeSelectedPoint() {
    if (!selectedPoint_ || mutableControlPoints().size() < 2) return;
    selectedPoint_.reset();
    calculateCurves();
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Control Point.Remove"));
}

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

bool QVCurvesModel::isCurveNearPoint(pf::Point point) const {
    const pf::Point closest = closestPointOnCurveToPoint(point);
    return std::hypot(closest.x - point.x, closest.y - point.y) < kCurveNearDistance;
}
