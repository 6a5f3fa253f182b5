#pragma once

#include <memory>
#include <vector>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVRandom.h"
#include "MVKit/MVRotatedRect.h"
#include "platform/runtime/ClassDescription.h"

using MVRotatedRects = std::vector<std::shared_ptr<MVRotatedRect>>;

// Base of the random effects a brush applies to its dabs just before drawing. Each effect draws
// from a generator of its own, which the brush saves and restores with its other generators (key
// path "<effect>.random"), so a replayed stroke gets the same dabs. Effects never change the rects
// they are given; they return new ones, drawing rect by rect in list order.
class MVBrushEffect : public pf::Object {
    PF_CLASS(MVBrushEffect, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    // With a new generator from the default injector (one of its own for every effect).
    MVBrushEffect();
    // The generator must be given (parameter assertion).
    explicit MVBrushEffect(std::shared_ptr<MVRandom> random);

    PF_PROPERTY(std::shared_ptr<MVRandom>, random, Random)
};
