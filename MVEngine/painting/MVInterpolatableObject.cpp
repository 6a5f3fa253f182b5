/*
 * Reads and writes a key frame's numbers by property name: reading forgives an unknown name,
 * filling a new object does not.
 */
#include "MVEngine/painting/MVInterpolatableObject.h"

#include "MVKit/MVAssert.h"

double MVInterpolatableObject::valueOfInterpolatedProperty(const std::string& name) const {
    auto value = valueForKey(name);
    if (!value || !value->isNumber()) return 0;
    return value->doubleValue();
}

std::shared_ptr<MVInterpolatableObject> MVInterpolatableObject::objectWithInterpolatedProperties(
    const MVInterpolatedProperties& properties) const {
    auto made = std::dynamic_pointer_cast<MVInterpolatableObject>(objectClass().make());
    // Also stops when the class makes an object that is not a key frame, since the cast then gives
    // null.
    MVAssert(made, "%s cannot be made with its plain initialiser", className().c_str());
    for (const auto& [name, value] : properties) {
        auto status = made->setValueForKey(pf::Value(value), name);
        MVParameterAssert(status.ok(), "Invalid key provided: %s", name.c_str());
    }
    return made;
}
