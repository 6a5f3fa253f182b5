#pragma once

#include "app/interaction/events/QVObjectMovementEvent.h"

// A step of a two-finger rotation: the angle increment in radians, clockwise on screen positive (the sense in which an object's rotateByAngle turns it). The anchor point is the centroid of the touches; the began diameter is the distance
// between the two touches, 0 when the gesture did not have exactly two.
class QVObjectRotationEvent : public QVObjectMovementEvent {
    PF_CLASS(QVObjectRotationEvent, QVObjectMovementEvent)
public:
    // Stores every field unchanged, whatever the state.
    QVObjectRotationEvent(QVObjectMovementEventState state, pf::Point startAnchorPoint, double startDiameter,
                        double currentAngle, pf::Point currentAnchorPoint, pf::Point endAnchorPoint);

    static std::shared_ptr<QVObjectRotationEvent> rotationBeganEventWithAnchorPoint(pf::Point anchorPoint, double diameter);
    static std::shared_ptr<QVObjectRotationEvent> rotationActiveEventWithAnchorPoint(pf::Point anchorPoint, double angle);
    static std::shared_ptr<QVObjectRotationEvent> rotationEndedEventWithLocation(pf::Point location);

    pf::Point startAnchorPoint() const { return startAnchorPoint_; }
    double startDiameter() const { return startDiameter_; }
    double currentAngle() const { return currentAngle_; }
    pf::Point currentAnchorPoint() const { return currentAnchorPoint_; }
    pf::Point endAnchorPoint() const { return endAnchorPoint_; }

    static void describe(pf::ClassDescription<QVObjectRotationEvent>&) {}

private:
    const pf::Point startAnchorPoint_;
    const double startDiameter_;
    const double currentAngle_;
    const pf::Point currentAnchorPoint_;
    const pf::Point endAnchorPoint_;
};
