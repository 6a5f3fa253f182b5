/*
 * Runs an angle through a compound of scalar modules whose zones are spread evenly between 0 and a
 * full turn. An incoming angle is shifted by half a step plus the start angle, passed through the
 * compound and shifted back; targets reported by the compound take the same way back before the
 * delegate hears them. Both shifts must use the same offset, or angles that did not snap would
 * drift. The compound gets its delegate in withNumberOfAngles, after construction, so a module
 * built by the constructor alone does not hear the compound's reports.
 */
#include "app/interaction/snapping/QVAngleSnapModule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MVKit/MVAssert.h"

namespace {
constexpr double kAngleSnapFullTurn = 2 * std::numbers::pi;
}

QVAngleSnapModule::QVAngleSnapModule(std::size_t numberOfAngles, double startAngle, double snapDistance,
                                     double releaseDistance, double maximumSnapZoneEnterStepSize) {
    MVParameterAssert(numberOfAngles, "numberOfAngles");
    MVParameterAssert(startAngle >= 0 && startAngle < kAngleSnapFullTurn,
                      "startAngle >= 0 && startAngle < 2 * 3.14159265358979323846264338327950288");
    const double stepSize = kAngleSnapFullTurn / static_cast<double>(numberOfAngles);
    const double maxZoneRadius = std::max(snapDistance, releaseDistance);
    // The strict bound keeps neighbouring zones apart and also keeps the first and last zones
    // clear of 0 and the full turn, where values wrap. With 4 angles the step is about 1.571, so a
    // radius of 0.7 passes (1.4) and 0.8 fails (1.6).
    MVParameterAssert(2 * maxZoneRadius < stepSize, "2 * maxZoneRadius < stepSize");
    compoundSnapModule_ = createCompoundSnapModuleWithNumberOfAngles(
        static_cast<double>(numberOfAngles), stepSize, snapDistance, releaseDistance, maximumSnapZoneEnterStepSize);
    numberOfAngles_ = numberOfAngles;
    startAngle_ = startAngle;
}

std::shared_ptr<QVAngleSnapModule> QVAngleSnapModule::withNumberOfAngles(std::size_t numberOfAngles, double startAngle,
                                                                         double snapDistance, double releaseDistance,
                                                                         double maximumSnapZoneEnterStepSize) {
    auto module = std::make_shared<QVAngleSnapModule>(numberOfAngles, startAngle, snapDistance, releaseDistance,
                                                      maximumSnapZoneEnterStepSize);
    module->compoundSnapModule_->setDelegate(module);
    return module;
}

std::shared_ptr<QVCompoundScalarSnapModule> QVAngleSnapModule::createCompoundSnapModuleWithNumberOfAngles(
    double numberOfAngles, double stepSize, double snapDistance, double releaseDistance,
    double maximumSnapZoneEnterStepSize) {
    QVCompoundSnapModule::SnapModules modules;
    // Centres lie at odd half steps: 4 angles give about 0.785, 2.356, 3.927 and 5.498.
    for (double i = 0; i < numberOfAngles; ++i)
        modules.push_back(QVScalarSnapModule::withSnapZoneCenter((i + 0.5) * stepSize, snapDistance, releaseDistance,
                                                                 maximumSnapZoneEnterStepSize));
    return QVCompoundScalarSnapModule::withSnapModules(modules);
}

pf::Value QVAngleSnapModule::internallyUsedValue(const pf::Value& value) const {
    MVParameterAssert(value.isNumber(), "[value isKindOfClass:[NSNumber class]]");
    const double halfStep = std::numbers::pi / static_cast<double>(numberOfAngles_);
    double angle = value.doubleValue() + halfStep + startAngle_;
    // With 4 angles and a start angle of 0, 6.2 becomes 6.985 and wraps to about 0.702. That is
    // 0.083 below the first centre, just as 6.2 is 0.083 below a full turn.
    if (angle > kAngleSnapFullTurn) angle -= kAngleSnapFullTurn;
    return pf::Value(angle);
}

pf::Value QVAngleSnapModule::externallyUsedValue(const pf::Value& value) const {
    MVParameterAssert(value.isNumber(), "[value isKindOfClass:[NSNumber class]]");
    const double halfStep = std::numbers::pi / static_cast<double>(numberOfAngles_);
    double angle = std::fmod(value.doubleValue() - (halfStep + startAngle_), kAngleSnapFullTurn);
    // fmod keeps the sign of its first operand, so a value below the offset comes out negative and
    // is lifted by a full turn.
    if (angle < 0) angle += kAngleSnapFullTurn;
    // A tiny negative angle plus a full turn can round to the full turn itself; the clamp keeps
    // the answer below it.
    return pf::Value(std::min(angle, std::nextafter(kAngleSnapFullTurn, 0.0)));
}

pf::Value QVAngleSnapModule::valueForValue(const pf::Value& value) {
    MVParameterAssert(value.isNumber(), "[value isKindOfClass:[NSNumber class]]");
    const double angle = value.doubleValue();
    MVParameterAssert(angle >= 0 && angle < kAngleSnapFullTurn,
                      "numericalValue >= 0 && numericalValue < 2 * 3.14159265358979323846264338327950288");
    const double result =
        externallyUsedValue(compoundSnapModule_->valueForValue(internallyUsedValue(value))).doubleValue();
    double delta = std::abs(angle - result);
    // The gap is measured the short way round, so 0 and a result just below a full turn count as
    // close.
    if (delta > std::numbers::pi) delta = kAngleSnapFullTurn - delta;
    // An angle that did not snap comes back free of the two conversions' rounding.
    return pf::Value(std::abs(delta) < 1e-6 ? angle : result);
}

// The compound reports each change twice, first naming the member and then itself; this test lets
// only the second through.
bool QVAngleSnapModule::handleDelegateCallOfSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) const {
    return snapModule == std::static_pointer_cast<QVSnapModule>(compoundSnapModule_);
}

void QVAngleSnapModule::snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                                  const pf::Value& value) {
    if (handleDelegateCallOfSnapModule(snapModule)) notifySnapped(selfModule(), externallyUsedValue(value));
}

void QVAngleSnapModule::snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                                     const pf::Value& value) {
    if (handleDelegateCallOfSnapModule(snapModule)) notifyReleased(selfModule(), externallyUsedValue(value));
}
