/*
 * Builds the events of a two-finger rotation. A factory per state forwards to the one constructor
 * and puts filler values in the fields its state does not carry, so readers must look at the state
 * before they use a field.
 */
#include "app/interaction/events/QVObjectRotationEvent.h"

#include "MVKit/MVGeometry.h"

QVObjectRotationEvent::QVObjectRotationEvent(QVObjectMovementEventState state, pf::Point startAnchorPoint,
                                         double startDiameter, double currentAngle, pf::Point currentAnchorPoint,
                                         pf::Point endAnchorPoint)
    : QVObjectMovementEvent(QVObjectMovementEventType(QVObjectMovementEventTypeRotation), state),
      startAnchorPoint_(startAnchorPoint),
      startDiameter_(startDiameter),
      currentAngle_(currentAngle),
      currentAnchorPoint_(currentAnchorPoint),
      endAnchorPoint_(endAnchorPoint) {}

std::shared_ptr<QVObjectRotationEvent> QVObjectRotationEvent::rotationBeganEventWithAnchorPoint(pf::Point anchorPoint,
                                                                                       double diameter) {
    // The angle 0 is filler here, though it looks the same as an active step without a turn.
    return std::make_shared<QVObjectRotationEvent>(QVObjectMovementEventState(QVObjectMovementEventStateBegan),
                                                 anchorPoint, diameter, 0, MVNaNPoint(), MVNaNPoint());
}

std::shared_ptr<QVObjectRotationEvent> QVObjectRotationEvent::rotationActiveEventWithAnchorPoint(pf::Point anchorPoint,
                                                                                        double angle) {
    // The start diameter is not repeated in active steps; a reader that needs it has to keep it
    // from the began event. Angles add up: steps of 0.1 and 0.2 turn the object by 0.3 in all.
    return std::make_shared<QVObjectRotationEvent>(QVObjectMovementEventState(QVObjectMovementEventStateActive),
                                                 MVNaNPoint(), 0, angle, anchorPoint, MVNaNPoint());
}

std::shared_ptr<QVObjectRotationEvent> QVObjectRotationEvent::rotationEndedEventWithLocation(pf::Point location) {
    // The end location goes into the end anchor point, not the current one, which stays NaN.
    return std::make_shared<QVObjectRotationEvent>(QVObjectMovementEventState(QVObjectMovementEventStateEnded),
                                                 MVNaNPoint(), 0, 0, MVNaNPoint(), location);
}
