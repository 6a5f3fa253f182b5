#pragma once

#include "app/interaction/events/QVObjectMovementEvent.h"

// A step of a two-finger pinch: the scale factor relative to the previous step (1 is no change). The anchor point is the centroid of the touches; the began diameter is the distance
// between the two touches, 0 when the gesture did not have exactly two.
class QVObjectScalingEvent : public QVObjectMovementEvent {
    PF_CLASS(QVObjectScalingEvent, QVObjectMovementEvent)
public:
    // Stores every field unchanged, whatever the state.
    QVObjectScalingEvent(QVObjectMovementEventState state, pf::Point startAnchorPoint, double startDiameter,
                        double currentScale, pf::Point currentAnchorPoint, pf::Point endAnchorPoint);

    static std::shared_ptr<QVObjectScalingEvent> scalingBeganEventWithAnchorPoint(pf::Point anchorPoint, double diameter);
    static std::shared_ptr<QVObjectScalingEvent> scalingActiveEventWithAnchorPoint(pf::Point anchorPoint, double scale);
    static std::shared_ptr<QVObjectScalingEvent> scalingEndedEventWithLocation(pf::Point location);

    pf::Point startAnchorPoint() const { return startAnchorPoint_; }
    double startDiameter() const { return startDiameter_; }
    double currentScale() const { return currentScale_; }
    pf::Point currentAnchorPoint() const { return currentAnchorPoint_; }
    pf::Point endAnchorPoint() const { return endAnchorPoint_; }

    static void describe(pf::ClassDescription<QVObjectScalingEvent>&) {}

private:
    const pf::Point startAnchorPoint_;
    const double startDiameter_;
    const double currentScale_;
    const pf::Point currentAnchorPoint_;
    const pf::Point endAnchorPoint_;
};
