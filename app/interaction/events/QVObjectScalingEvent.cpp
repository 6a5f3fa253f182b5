/*
 * Builds the events of a pinch. A factory per state forwards to the one constructor and fills the
 * fields its state does not carry with NaN points or 0, so the state decides which getters mean
 * something.
 */
#include "app/interaction/events/QVObjectScalingEvent.h"

#include "MVKit/MVGeometry.h"

QVObjectScalingEvent::QVObjectScalingEvent(QVObjectMovementEventState state, pf::Point startAnchorPoint,
                                         double startDiameter, double currentScale, pf::Point currentAnchorPoint,
                                         pf::Point endAnchorPoint)
    : QVObjectMovementEvent(QVObjectMovementEventType(QVObjectMovementEventTypeScaling), state),
      startAnchorPoint_(startAnchorPoint),
      startDiameter_(startDiameter),
      currentScale_(currentScale),
      currentAnchorPoint_(currentAnchorPoint),
      endAnchorPoint_(endAnchorPoint) {}

std::shared_ptr<QVObjectScalingEvent> QVObjectScalingEvent::scalingBeganEventWithAnchorPoint(pf::Point anchorPoint,
                                                                                       double diameter) {
    // The scale 0 is filler: multiplying an object's size by it would collapse the object, so
    // readers must check the state first.
    return std::make_shared<QVObjectScalingEvent>(QVObjectMovementEventState(QVObjectMovementEventStateBegan),
                                                 anchorPoint, diameter, 0, MVNaNPoint(), MVNaNPoint());
}

std::shared_ptr<QVObjectScalingEvent> QVObjectScalingEvent::scalingActiveEventWithAnchorPoint(pf::Point anchorPoint,
                                                                                        double scale) {
    // Scales multiply rather than add: steps of 1.1 and 1.2 enlarge the object 1.32 times in all.
    // The start diameter is 0 here and has to be kept from the began event.
    return std::make_shared<QVObjectScalingEvent>(QVObjectMovementEventState(QVObjectMovementEventStateActive),
                                                 MVNaNPoint(), 0, scale, anchorPoint, MVNaNPoint());
}

std::shared_ptr<QVObjectScalingEvent> QVObjectScalingEvent::scalingEndedEventWithLocation(pf::Point location) {
    // No last scale is carried, so the total is the product of the active steps alone.
    return std::make_shared<QVObjectScalingEvent>(QVObjectMovementEventState(QVObjectMovementEventStateEnded),
                                                 MVNaNPoint(), 0, 0, MVNaNPoint(), location);
}
