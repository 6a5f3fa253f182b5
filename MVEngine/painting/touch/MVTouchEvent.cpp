/*
 * Copies a platform touch into an event that holds its own values, so they can be read without the
 * touch. The factory gathers the optional properties through one helper each, reads the locations
 * in the touch's own view, and passes everything to the constructor, which corrects the radii.
 * description() prints the stored values and substitutes 0 for absent optional ones.
 */
#include "MVEngine/painting/touch/MVTouchEvent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "MVKit/MVStringWithFormat.h"
#include "platform/ui/input/Touch.h"
#include "platform/ui/views/View.h"

namespace {

double nonNegative(double value) {
    // NaN fails the comparison and so becomes 0 as well, which a plain maximum would not
    // guarantee.
    return value >= 0 ? value : 0;
}

}  // namespace

MVTouchEvent::MVTouchEvent(unsigned long sequenceID, double timestamp, std::shared_ptr<pf::View> view,
                           pf::Point viewLocation, pf::Point previousViewLocation, long phase, unsigned long tapCount,
                           double majorRadius, double majorRadiusTolerance, MVTouchEventOptionalValues optionalValues)
    : sequenceID_(sequenceID),
      timestamp_(timestamp),
      view_(std::move(view)),
      viewLocation_(viewLocation),
      previousViewLocation_(previousViewLocation),
      phase_(phase),
      tapCount_(tapCount),
      majorRadiusTolerance_(nonNegative(majorRadiusTolerance)),
      optional_(optionalValues) {
    // The radius is never below its tolerance: radius 3 with tolerance 5 is stored as 5, and
    // radius -1 with tolerance 2 as 2. It is set in the body because it needs the corrected
    // tolerance, whatever order the members are declared in.
    majorRadius_ = std::max(nonNegative(majorRadius), majorRadiusTolerance_);
}

std::shared_ptr<MVTouchEvent> MVTouchEvent::touchEventWithPropertiesOfTouch(const pf::Touch& touch,
                                                                            unsigned long sequenceID) {
    auto view = touch.view();
    MVTouchEventOptionalValues optional;
    optional.type = typeOfTouch(touch);
    optional.force = forceOfTouch(touch);
    optional.maximumPossibleForce = maximumForceOfTouch(touch);
    optional.azimuthAngle = azimuthAngleOfTouch(touch);
    optional.azimuthUnitVector = azimuthUnitVectorOfTouch(touch);
    optional.altitudeAngle = altitudeAngleOfTouch(touch);
    optional.estimationUpdateIndex = estimationUpdateIndexOfTouch(touch);
    optional.estimatedProperties = estimatedPropertiesOfTouch(touch);
    optional.estimatedPropertiesExpectingUpdates = propertiesExpectingUpdateOfTouch(touch);
    // The view is copied, not moved, because other arguments of this call still use view.get() and
    // their evaluation order is unspecified. The tap count is raised to at least 0 first, since a
    // negative number would turn into a huge unsigned one.
    return std::make_shared<MVTouchEvent>(sequenceID, touch.timestamp(), view, touch.locationInView(view.get()),
                                          touch.previousLocationInView(view.get()), static_cast<long>(touch.phase()),
                                          static_cast<unsigned long>(std::max(touch.tapCount(), 0)),
                                          touch.majorRadius(), touch.majorRadiusTolerance(), optional);
}

long MVTouchEvent::typeOfTouch(const pf::Touch& touch) {
    // Stored as the number of the platform's enumeration value, as the phase is in the factory.
    return static_cast<long>(touch.type());
}

// The stand-in platform's touches carry no force, stylus angles or estimated properties: these
// are the platform's answers where a property is not offered.
std::optional<double> MVTouchEvent::forceOfTouch(const pf::Touch&) {
    return std::nullopt;
}

std::optional<double> MVTouchEvent::maximumForceOfTouch(const pf::Touch&) {
    return std::nullopt;
}

// Angles belong to stylus touches, which the stand-in platform does not make.
std::optional<double> MVTouchEvent::azimuthAngleOfTouch(const pf::Touch&) {
    return std::nullopt;
}

MVVector2 MVTouchEvent::azimuthUnitVectorOfTouch(const pf::Touch&) {
    // The vector is not optional, so NaN in both components marks it as absent. NaN is unequal
    // even to itself, so test for it with std::isnan, not with ==.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan};
}

std::optional<double> MVTouchEvent::altitudeAngleOfTouch(const pf::Touch&) {
    return std::nullopt;
}

std::optional<unsigned long> MVTouchEvent::estimationUpdateIndexOfTouch(const pf::Touch&) {
    // An empty optional keeps a missing index distinct from a real index of 0.
    return std::nullopt;
}

long MVTouchEvent::estimatedPropertiesOfTouch(const pf::Touch&) {
    // This field is a plain number, so having no estimated properties is expressed as 0, not as an
    // empty optional.
    return 0;
}

long MVTouchEvent::propertiesExpectingUpdateOfTouch(const pf::Touch&) {
    return 0;
}

std::string MVTouchEvent::description() const {
    // In the printed text an absent value and a real 0 look the same; callers that need the
    // difference must read the optional itself.
    const auto or0 = [](const std::optional<double>& value) { return value.value_or(0); };
    // The arguments must follow the format in order and type: %lu takes the unsigned long values,
    // %ld the long ones and %g the doubles. Adding a field means changing both lists together. The
    // temporary string behind the view's c_str() lives until the whole call has finished.
    return MVStringWithFormat(
        "<%s: %p, sequence ID: %lu, timestamp: %g, view: %s, view location: (%g, %g), previous view location: (%g, "
        "%g), phase: %ld, tap count: %lu, radius: %g, radius tolerance: %g, type: %ld, force: %g, maximum possible "
        "force: %g, azimuth angle: %g, azimuth unit vector: (%g, %g), altitude angle: %g, estimation update index: "
        "%lu, estimated properties: %ld, estimated properties expecting updates: %ld>",
        "MVTouchEvent", static_cast<const void*>(this), sequenceID_, timestamp_,
        view_ ? view_->description().c_str() : "(null)", viewLocation_.x, viewLocation_.y, previousViewLocation_.x,
        previousViewLocation_.y, phase_, tapCount_, majorRadius_, majorRadiusTolerance_, optional_.type,
        or0(optional_.force), or0(optional_.maximumPossibleForce), or0(optional_.azimuthAngle),
        double(optional_.azimuthUnitVector.x), double(optional_.azimuthUnitVector.y), or0(optional_.altitudeAngle),
        optional_.estimationUpdateIndex.value_or(0), optional_.estimatedProperties,
        optional_.estimatedPropertiesExpectingUpdates);
}
