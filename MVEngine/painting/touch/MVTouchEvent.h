#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MVKit/MVVector.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/Object.h"

namespace pf {
class Touch;
class View;
}  // namespace pf

// Where a touch property is not offered it is absent (force, angles, estimation index), NaN (the
// azimuth unit vector) or 0 (the type and the estimated-property sets).
struct MVTouchEventOptionalValues {
    long type = 0;
    std::optional<double> force;
    std::optional<double> maximumPossibleForce;
    std::optional<double> azimuthAngle;
    MVVector2 azimuthUnitVector{};
    std::optional<double> altitudeAngle;
    std::optional<unsigned long> estimationUpdateIndex;
    long estimatedProperties = 0;
    long estimatedPropertiesExpectingUpdates = 0;
};

// An immutable snapshot of one platform touch at one moment, tagged with the identifier of the
// touch sequence (one finger from touch-down to lift-off or cancellation) it belongs to. Shared,
// never copied: a copy would be the same object.
class MVTouchEvent final : public pf::Object {
public:
    // A radius below its tolerance is taken as the tolerance, and radii that are negative or not
    // numbers as 0: the contact is never smaller than the uncertainty reported for it, and no
    // reading of the platform's touch can fail.
    MVTouchEvent(unsigned long sequenceID, double timestamp, std::shared_ptr<pf::View> view, pf::Point viewLocation,
                 pf::Point previousViewLocation, long phase, unsigned long tapCount, double majorRadius,
                 double majorRadiusTolerance, MVTouchEventOptionalValues optionalValues);

    // The touch as it stands now, its locations in its own view.
    static std::shared_ptr<MVTouchEvent> touchEventWithPropertiesOfTouch(const pf::Touch& touch,
                                                                         unsigned long sequenceID);

    // The platform's optional properties; the stand-in platform offers none of them beyond the
    // touch's type (always a direct touch, 0).
    static long typeOfTouch(const pf::Touch& touch);
    static std::optional<double> forceOfTouch(const pf::Touch& touch);
    static std::optional<double> maximumForceOfTouch(const pf::Touch& touch);
    // Stylus touches (type 2) only.
    static std::optional<double> azimuthAngleOfTouch(const pf::Touch& touch);
    static MVVector2 azimuthUnitVectorOfTouch(const pf::Touch& touch);
    static std::optional<double> altitudeAngleOfTouch(const pf::Touch& touch);
    static std::optional<unsigned long> estimationUpdateIndexOfTouch(const pf::Touch& touch);
    static long estimatedPropertiesOfTouch(const pf::Touch& touch);
    static long propertiesExpectingUpdateOfTouch(const pf::Touch& touch);

    static constexpr long kStylusTouchType = 2;

    unsigned long sequenceID() const { return sequenceID_; }
    double timestamp() const { return timestamp_; }
    const std::shared_ptr<pf::View>& view() const { return view_; }
    pf::Point viewLocation() const { return viewLocation_; }
    pf::Point previousViewLocation() const { return previousViewLocation_; }
    long phase() const { return phase_; }
    unsigned long tapCount() const { return tapCount_; }
    double majorRadius() const { return majorRadius_; }
    double majorRadiusTolerance() const { return majorRadiusTolerance_; }
    long type() const { return optional_.type; }
    const std::optional<double>& force() const { return optional_.force; }
    const std::optional<double>& maximumPossibleForce() const { return optional_.maximumPossibleForce; }
    const std::optional<double>& azimuthAngle() const { return optional_.azimuthAngle; }
    MVVector2 azimuthUnitVector() const { return optional_.azimuthUnitVector; }
    const std::optional<double>& altitudeAngle() const { return optional_.altitudeAngle; }
    const std::optional<unsigned long>& estimationUpdateIndex() const { return optional_.estimationUpdateIndex; }
    long estimatedProperties() const { return optional_.estimatedProperties; }
    long estimatedPropertiesExpectingUpdates() const { return optional_.estimatedPropertiesExpectingUpdates; }

    std::string description() const override;

private:
    unsigned long sequenceID_;
    double timestamp_;
    std::shared_ptr<pf::View> view_;
    pf::Point viewLocation_, previousViewLocation_;
    long phase_;
    unsigned long tapCount_;
    double majorRadius_, majorRadiusTolerance_;
    MVTouchEventOptionalValues optional_;
};
