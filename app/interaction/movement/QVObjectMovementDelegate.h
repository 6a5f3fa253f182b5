#pragma once

#include "platform/graphics/Point.h"

// Receives the movements of one gesture source: for each of translation, rotation and scaling a
// began call, step calls and an ended call. Locations are content pixels; steps carry increments
// since the previous step of the same movement (translation in content pixels, angle in radians
// clockwise on screen, scale as a factor). A diameter is the distance between the two touches when
// the gesture began, 0 when it did not have exactly two. Every call is optional: the bodies here
// do nothing.
class QVObjectMovementDelegate {
public:
    virtual ~QVObjectMovementDelegate() = default;
    virtual void objectTranslationBeganAtLocation(pf::Point) {}
    virtual void objectTranslationEndedAtLocation(pf::Point) {}
    virtual void objectTranslated(pf::Point /*translation*/, pf::Point /*location*/) {}
    virtual void objectRotationBeganAtLocation(pf::Point, double /*diameter*/) {}
    virtual void objectRotationEndedAtLocation(pf::Point) {}
    virtual void objectRotated(double /*angle*/, pf::Point /*location*/) {}
    virtual void objectScalingBeganAtLocation(pf::Point, double /*diameter*/) {}
    virtual void objectScalingEndedAtLocation(pf::Point) {}
    virtual void objectScaled(double /*scale*/, pf::Point /*location*/) {}
};
