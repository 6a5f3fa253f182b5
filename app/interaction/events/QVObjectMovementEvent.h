#pragma once

#include <memory>

#include "MVKit/MVEnum.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"

MV_ENUM(QVObjectMovementEventType, QVObjectMovementEventTypeTranslation, QVObjectMovementEventTypeRotation,
        QVObjectMovementEventTypeScaling);
MV_ENUM(QVObjectMovementEventState, QVObjectMovementEventStateBegan, QVObjectMovementEventStateActive,
        QVObjectMovementEventStateEnded);

// One step of a gesture that moves an object on the canvas: a translation, a rotation or a
// scaling (told apart by class), began, active or ended. The transformation behaviour makes one
// for each movement call and shares it among the input data of every object it transforms in that
// call; validators and snappers read it. Immutable, and equal only to itself.
//
// Locations and anchor points are absolute content pixels; the steps' translation, angle (radians,
// clockwise on screen positive) and scale are increments since the previous step of the same
// gesture, never totals. An event carries only the fields of its state: every other point is the
// NaN point and every other scalar 0 (a began or ended scaling has scale 0, not 1).
class QVObjectMovementEvent : public pf::Object {
    PF_CLASS(QVObjectMovementEvent, pf::Object)
public:
    QVObjectMovementEvent(QVObjectMovementEventType type, QVObjectMovementEventState state)
        : type_(type), state_(state) {}

    QVObjectMovementEventType type() const { return type_; }
    QVObjectMovementEventState state() const { return state_; }

    static void describe(pf::ClassDescription<QVObjectMovementEvent>&) {}

private:
    const QVObjectMovementEventType type_;
    const QVObjectMovementEventState state_;
};
