/*
 * Holds what the module classes share: reporting to the weakly held delegate, and boxing and
 * unboxing of the values they exchange.
 */
#include "app/interaction/snapping/QVSnapModule.h"

#include "MVKit/MVAssert.h"

std::shared_ptr<QVSnapModule> QVSnapModuleObject::selfModule() {
    // The cast goes across from the object base to the module interface, which are separate bases
    // of this class.
    return std::dynamic_pointer_cast<QVSnapModule>(weak_from_this().lock());
}

void QVSnapModuleObject::notifySnapped(const std::shared_ptr<QVSnapModule>& module, const pf::Value& value) const {
    // The locked pointer keeps the delegate alive during the call; without a delegate the report
    // is dropped.
    if (auto d = delegate()) d->snapModuleInputValueHasBeenSnappedToValue(module, value);
}

void QVSnapModuleObject::notifyReleased(const std::shared_ptr<QVSnapModule>& module, const pf::Value& value) const {
    if (auto d = delegate()) d->snapModuleInputValueHasBeenReleasedFromValue(module, value);
}

pf::Value QVSnapValueWithPoint(pf::Point point) {
    return pf::Value::fromStruct(point);
}

pf::Point QVSnapPointFromValue(const pf::Value& value) {
    auto point = value.structValue<pf::Point>();
    MVParameterAssert(point.has_value(), "A point value is required.");
    return *point;
}

double QVSnapNumberFromValue(const pf::Value& value) {
    MVParameterAssert(value.isNumber(), "A number value is required.");
    return value.doubleValue();
}
