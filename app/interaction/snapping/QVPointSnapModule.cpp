/*
 * Supplies the disc geometry around one centre point to the state machine of the base module. The
 * queries keep no history: they compare the values passed in with the centre, the two radii and
 * the step limit, so a changed setting counts from the next query on.
 */
#include "app/interaction/snapping/QVPointSnapModule.h"

#include <cmath>

#include "MVKit/MVAssert.h"

QVPointSnapModule::QVPointSnapModule(pf::Point center, double snapRadius, double releaseRadius,
                                     double maximumSnapZoneEnterStepSize)
    : center_(center), snapRadius_(snapRadius), releaseRadius_(releaseRadius), maximumStep_(maximumSnapZoneEnterStepSize) {
    MVParameterAssert(!(std::isnan(center.x) && std::isnan(center.y)), "!CGPointIsNull(center)");
    MVParameterAssert(snapRadius > 0, "snapRadius > 0");
    MVParameterAssert(releaseRadius > 0, "releaseRadius > 0");
    MVParameterAssert(maximumSnapZoneEnterStepSize > 0, "maximumSnapZoneEnterStepSize > 0");
}

std::shared_ptr<QVPointSnapModule> QVPointSnapModule::withSnapZoneCenter(pf::Point center, double snapRadius,
                                                                         double releaseRadius,
                                                                         double maximumSnapZoneEnterStepSize) {
    auto module = std::make_shared<QVPointSnapModule>(center, snapRadius, releaseRadius, maximumSnapZoneEnterStepSize);
    // Set-up follows construction because selfModule() answers empty while the constructor runs.
    module->setUpSnapModule();
    return module;
}

bool QVPointSnapModule::snapZoneContainsValue(const pf::Value& value) const {
    return pf::distance(QVSnapPointFromValue(value), center_) <= snapRadius_;
}

bool QVPointSnapModule::releaseZoneContainsValue(const pf::Value& value) const {
    // With radii 5 and 15, a point 10 away lies in neither zone: a free point stays free there and
    // a held one stays held.
    return pf::distance(QVSnapPointFromValue(value), center_) > releaseRadius_;
}

pf::Value QVPointSnapModule::snapValueForValue(const pf::Value&) const {
    return QVSnapValueWithPoint(center_);
}

pf::Value QVPointSnapModule::accumulatedValueDuringSnappingForPreviousValue(const pf::Value& previousValue,
                                                                            const pf::Value& currentValue) const {
    // Adds this step's offset from the centre to what was gathered before: centre (10, 10),
    // previous (12, 10) and current (11, 10) give (13, 10).
    return QVSnapValueWithPoint(QVSnapPointFromValue(previousValue) + QVSnapPointFromValue(currentValue) - center_);
}

bool QVPointSnapModule::shouldSnapValue(const pf::Value& value, const pf::Value& previousValue) const {
    return pf::distance(QVSnapPointFromValue(value), QVSnapPointFromValue(previousValue)) <= maximumStep_;
}
