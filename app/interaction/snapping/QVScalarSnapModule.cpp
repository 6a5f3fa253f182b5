/*
 * Supplies the geometry of one target number to the state machine of the base module, as intervals
 * around a centre. The queries keep no history and read the current settings each time.
 */
#include "app/interaction/snapping/QVScalarSnapModule.h"

#include <cmath>

#include "MVKit/MVAssert.h"

QVScalarSnapModule::QVScalarSnapModule(double center, double snapRadius, double releaseRadius,
                                       double maximumSnapZoneEnterStepSize)
    : center_(center), snapRadius_(snapRadius), releaseRadius_(releaseRadius), maximumStep_(maximumSnapZoneEnterStepSize) {
    MVParameterAssert(snapRadius > 0, "snapRadius > 0");
    MVParameterAssert(releaseRadius > 0, "releaseRadius > 0");
}

std::shared_ptr<QVScalarSnapModule> QVScalarSnapModule::withSnapZoneCenter(double center, double snapRadius,
                                                                           double releaseRadius,
                                                                           double maximumSnapZoneEnterStepSize) {
    auto module = std::make_shared<QVScalarSnapModule>(center, snapRadius, releaseRadius, maximumSnapZoneEnterStepSize);
    module->setUpSnapModule();
    return module;
}

bool QVScalarSnapModule::snapZoneContainsValue(const pf::Value& value) const {
    // The difference is plain, with no wrap at a full turn: for an angle, 6.2 lies 6.2 away from a
    // centre of 0, so the caller has to bring angles near the centre first.
    return std::abs(QVSnapNumberFromValue(value) - center_) <= snapRadius_;
}

bool QVScalarSnapModule::releaseZoneContainsValue(const pf::Value& value) const {
    return std::abs(QVSnapNumberFromValue(value) - center_) > releaseRadius_;
}

pf::Value QVScalarSnapModule::snapValueForValue(const pf::Value&) const {
    // The input doesn't matter, since a single target has a single answer.
    return pf::Value(center_);
}

pf::Value QVScalarSnapModule::accumulatedValueDuringSnappingForPreviousValue(const pf::Value& previousValue,
                                                                             const pf::Value& currentValue) const {
    // With centre 0, previous 3 and current 2 the result is 5, so small steps that each fall short
    // of the release radius can together pass it.
    return pf::Value(QVSnapNumberFromValue(previousValue) + QVSnapNumberFromValue(currentValue) - center_);
}

bool QVScalarSnapModule::shouldSnapValue(const pf::Value& value, const pf::Value& previousValue) const {
    return std::abs(QVSnapNumberFromValue(value) - QVSnapNumberFromValue(previousValue)) <= maximumStep_;
}
