/*
 * Works on a copy during an active scaling step: checks the centre's distance to the two centre
 * lines and the angle, then offers the height, and after it the width, to a scalar module each. A
 * module that answers with a different value leads to a second copy that is moved, scaled and
 * turned. Snap and release calls from the modules maintain snappedSnapModule_, and that record
 * decides which dimension may be consulted next. The modules are created in withRect, not in the
 * constructor.
 */
#include "app/interaction/snapping/QVObjectAspectSnapper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "MVKit/MVGeometry.h"
#include "app/interaction/events/QVObjectScalingEvent.h"

namespace {

constexpr double kAspectTwoPi = 2 * std::numbers::pi;

// The object's snappable angle reduced into [0, 2π).
double qv_aspectNormalisedAngle(const QVSnappableObject& object) {
    // fmod keeps the sign of its argument, so a negative angle needs one full turn added. A tiny
    // one such as -1e-20 then rounds to 2π itself, and the min pulls it back to the largest double
    // below 2π.
    double angle = std::fmod(object.snappableAngle(), kAspectTwoPi);
    if (angle < 0) angle += kAspectTwoPi;
    return std::min(angle, std::nextafter(kAspectTwoPi, 0.0));
}

}  // namespace

QVObjectAspectSnapper::QVObjectAspectSnapper(const pf::Rect& rect, double allowedAngleDeviation,
                                             double allowedCenterLineDistance, double snapRatioDeviationFactor,
                                             double releaseRatioDeviationFactor)
    : rect_(rect),
      allowedAngleDeviation_(allowedAngleDeviation),
      allowedCenterLineDistance_(allowedCenterLineDistance),
      snapRatioDeviationFactor_(snapRatioDeviationFactor),
      releaseRatioDeviationFactor_(releaseRatioDeviationFactor) {
    MVParameterAssert(snapRatioDeviationFactor > 0 && snapRatioDeviationFactor <= 0.5,
                      "snapRatioDeviationFactor > 0 && snapRatioDeviationFactor <= 0.5");
    MVParameterAssert(releaseRatioDeviationFactor > 0 && releaseRatioDeviationFactor <= 0.5,
                      "releaseRatioDeviationFactor > 0 && releaseRatioDeviationFactor <= 0.5");
}

std::shared_ptr<QVObjectAspectSnapper> QVObjectAspectSnapper::withRect(const pf::Rect& rect,
                                                                       double allowedAngleDeviation,
                                                                       double allowedCenterLineDistance,
                                                                       double snapRatioDeviationFactor,
                                                                       double releaseRatioDeviationFactor) {
    auto snapper = std::make_shared<QVObjectAspectSnapper>(rect, allowedAngleDeviation, allowedCenterLineDistance,
                                                           snapRatioDeviationFactor, releaseRatioDeviationFactor);
    snapper->createSnapModules();
    return snapper;
}

void QVObjectAspectSnapper::createSnapModules() {
    constexpr double anyStep = std::numeric_limits<double>::max();
    const double height = rect_.size.height, width = rect_.size.width;
    // The zones scale with the dimension: for a height of 400 with factors 0.1 and 0.3, snapping
    // happens within 40 and release beyond 120.
    heightSnapModule_ = QVScalarSnapModule::withSnapZoneCenter(height, height * snapRatioDeviationFactor_,
                                                               height * releaseRatioDeviationFactor_, anyStep);
    widthSnapModule_ = QVScalarSnapModule::withSnapZoneCenter(width, width * snapRatioDeviationFactor_,
                                                              width * releaseRatioDeviationFactor_, anyStep);
    // shared_from_this needs an existing shared owner, so the factory calls this method after
    // make_shared instead of leaving it to the constructor.
    auto self = std::static_pointer_cast<QVObjectAspectSnapper>(shared_from_this());
    heightSnapModule_->setDelegate(self);
    widthSnapModule_->setDelegate(self);
}

void QVObjectAspectSnapper::resetState() {
    heightSnapModule_->resetState();
    widthSnapModule_->resetState();
}

std::shared_ptr<pf::Object> QVObjectAspectSnapper::snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                                          const pf::Value& inputData) {
    if (!qv_activeSnapEvent<QVObjectScalingEvent>(inputData)) return object;
    std::shared_ptr<pf::Object> copyObject;
    auto copy = qv_snappableCopyForSnapper(object, copyObject);
    const pf::Point center = copy->snappableCenter();
    const bool nearH = pointNearHorizontalCenterLine(center), nearV = pointNearVerticalCenterLine(center);
    if ((!nearH && !nearV) || !objectRotatedIn90DegreesSteps(*copy)) {
        // Without the reset, a snap from an earlier step would stay on record and keep blocking
        // the other dimension.
        resetState();
        return object;
    }
    if (nearH) {
        // Pointer identity is the signal: getting copyObject back means the height was not
        // adjusted, so the width still gets its turn.
        auto result = objectSnappedToDimension(copyObject, *copy, true);
        if (result != copyObject) return result;
    }
    if (nearV) return objectSnappedToDimension(copyObject, *copy, false);
    return copyObject;
}

std::shared_ptr<pf::Object> QVObjectAspectSnapper::objectSnappedToDimension(const std::shared_ptr<pf::Object>& object,
                                                                            const QVSnappableObject& snappable,
                                                                            bool height) {
    const auto vertices = snappable.snappableVertices();
    MVParameterAssert(vertices.size() >= 3, "snappableVertices.count >= 3");
    const double d01 = pf::distance(vertices[0], vertices[1]), d12 = pf::distance(vertices[1], vertices[2]);
    // At an angle near 0 or π the edge between vertices 0 and 1 measures the width, near a quarter
    // turn the height. Edges of 200 and 100 give a height of 100 when upright and of 200 when
    // turned by 90 degrees.
    const bool vertical = objectVerticallyAligned(snappable);
    const double value = height ? (vertical ? d12 : d01) : (vertical ? d01 : d12);
    const auto line = height ? pointsOnHorizontalCenterLine() : pointsOnVerticalCenterLine();
    // Only the offset across the line is removed: for a horizontal line at y 150, a centre of (90,
    // 148) gives (90, 150).
    const pf::Point projected = MVPointOnLineClosestToPoint(line.first, line.second, snappable.snappableCenter());
    return objectWithDimensionSnappedToValue(value, object, snappable, projected, rotationAngleForObject(snappable),
                                             height ? heightSnapModule_ : widthSnapModule_);
}

std::shared_ptr<pf::Object> QVObjectAspectSnapper::objectWithDimensionSnappedToValue(
    double value, const std::shared_ptr<pf::Object>& object, const QVSnappableObject& snappable,
    pf::Point projectedCenter, double angle, const std::shared_ptr<QVScalarSnapModule>& module) {
    // The value divides the target further down, so zero would leave no usable scale factor.
    MVParameterAssert(value != 0, "[value CGFloatValue]");
    auto snapped = snappedSnapModule();
    // Checked before the module is consulted, so a dimension held off by the other's snap is not
    // offered the value at all.
    if (snapped && snapped != module) return object;
    const double target = module->valueForValue(pf::Value(value)).doubleValue();
    if (target == value) return object;
    std::shared_ptr<pf::Object> resultObject;
    auto result = qv_snappableCopyForSnapper(object, resultObject);
    // Moving comes first because scaling and turning both pivot on projectedCenter, which has to
    // be the copy's centre by then. A value of 160 with a target of 200 scales by 1.25.
    result->translate(projectedCenter - snappable.snappableCenter());
    result->scale(target / value, projectedCenter);
    result->rotateByAngle(angle, projectedCenter);
    return resultObject;
}

std::pair<pf::Point, pf::Point> QVObjectAspectSnapper::pointsOnHorizontalCenterLine() const {
    const double cx = rect_.origin.x + rect_.size.width / 2, cy = rect_.origin.y + rect_.size.height / 2;
    return {{cx - rect_.size.width, cy}, {cx + rect_.size.width, cy}};
}

std::pair<pf::Point, pf::Point> QVObjectAspectSnapper::pointsOnVerticalCenterLine() const {
    const double cx = rect_.origin.x + rect_.size.width / 2, cy = rect_.origin.y + rect_.size.height / 2;
    return {{cx, cy - rect_.size.height}, {cx, cy + rect_.size.height}};
}

bool QVObjectAspectSnapper::pointNearHorizontalCenterLine(pf::Point point) const {
    const auto line = pointsOnHorizontalCenterLine();
    // The comparison is strict, so an allowed distance of 0 admits no point, not even one on the
    // line.
    return MVDistanceFromLine(line.first, line.second, point) < allowedCenterLineDistance_;
}

bool QVObjectAspectSnapper::pointNearVerticalCenterLine(pf::Point point) const {
    const auto line = pointsOnVerticalCenterLine();
    return MVDistanceFromLine(line.first, line.second, point) < allowedCenterLineDistance_;
}

bool QVObjectAspectSnapper::objectVerticallyAligned(const QVSnappableObject& object) const {
    const double a = qv_aspectNormalisedAngle(object), d = allowedAngleDeviation_;
    // 2π is tested as well as 0, since a normalised angle just under a full turn, such as 6.27, is
    // nearly upright yet far from 0.
    return std::abs(a) <= d || std::abs(a - std::numbers::pi) <= d || std::abs(a - kAspectTwoPi) <= d;
}

bool QVObjectAspectSnapper::objectHorizontallyAligned(const QVSnappableObject& object) const {
    const double a = qv_aspectNormalisedAngle(object), d = allowedAngleDeviation_;
    return std::abs(a - std::numbers::pi / 2) <= d || std::abs(a - 3 * std::numbers::pi / 2) <= d;
}

bool QVObjectAspectSnapper::objectRotatedIn90DegreesSteps(const QVSnappableObject& object) const {
    return objectVerticallyAligned(object) || objectHorizontallyAligned(object);
}

double QVObjectAspectSnapper::rotationAngleForObject(const QVSnappableObject& object) const {
    const double a = qv_aspectNormalisedAngle(object);
    // Quarter 4 catches angles just below a full turn: 6.27 gives about -0.013, and rotating by
    // that raises the angle to 2π. Callers must have passed objectRotatedIn90DegreesSteps first,
    // or no quarter matches and the assertion is reached.
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const double deviation = a - quarter * std::numbers::pi / 2;
        if (std::abs(deviation) <= allowedAngleDeviation_) return deviation;
    }
    MVAssert(false, "Deviation of given angle from 90 degrees angles larger than allowed.");
    return 0;
}

void QVObjectAspectSnapper::snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                                      const pf::Value& value) {
    // Recorded before the call is passed on, so code reached from there already finds this module
    // through snappedSnapModule().
    snappedSnapModule_ = std::dynamic_pointer_cast<QVScalarSnapModule>(snapModule);
    QVObjectModuleSnapper::snapModuleInputValueHasBeenSnappedToValue(snapModule, value);
}

void QVObjectAspectSnapper::snapModuleInputValueHasBeenReleasedFromValue(
    const std::shared_ptr<QVSnapModule>& snapModule, const pf::Value& value) {
    // Clearing the record lets the other dimension be consulted again.
    snappedSnapModule_.reset();
    QVObjectModuleSnapper::snapModuleInputValueHasBeenReleasedFromValue(snapModule, value);
}
