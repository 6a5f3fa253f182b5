#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/ClassDescription.h"

// Property name to value: what an interpolant computes for one new key frame.
using MVInterpolatedProperties = std::map<std::string, double>;

// A key frame of an interpolant: an object that exposes a fixed list of named numeric properties.
// Values are read and written by name; the defaults go through key-value coding, so a class only
// needs to declare its properties to the runtime, and may override both for speed.
class MVInterpolatableObject : public pf::Object {
    PF_CLASS(MVInterpolatableObject, pf::Object)
public:
    // The names of the numeric properties to interpolate, the same for every object of the class.
    virtual const std::vector<std::string>& propertiesToInterpolate() const = 0;

    // The property's value; a property that is missing or not a number reads as 0.
    virtual double valueOfInterpolatedProperty(const std::string& name) const;

    // A new object of this object's class holding the given values. By default it is made with the
    // class's plain initialiser and given the values by key-value coding; a class whose objects are
    // not made that way, or that checks the names itself, overrides this.
    virtual std::shared_ptr<MVInterpolatableObject> objectWithInterpolatedProperties(
        const MVInterpolatedProperties& properties) const;
};

using MVKeyFrames = std::vector<std::shared_ptr<MVInterpolatableObject>>;
