#pragma once

#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "app/interaction/objects/QVTransformableCopying.h"

// An object that moves itself: its movement-delegate calls transform it (a translated call moves it
// by the increment, a rotated call turns it by the increment about the location, a scaled call
// scales it by the factor about the location), and its began and ended calls keep its own
// per-gesture state. The transformation behaviour sends these calls to transformable copies only.
// (Copying is a virtual base: snappable objects reach it through two protocols.)
class QVTransformableObject : public QVObjectMovementDelegate, public virtual QVTransformableCopying {
public:
    virtual void translate(pf::Point translation) = 0;
    virtual void scale(double factor, pf::Point aroundPoint) = 0;
    // Radians, clockwise on screen positive (content coordinates are y down).
    virtual void rotateByAngle(double angle, pf::Point aroundPoint) = 0;
};
