/*
 * Works with numeric properties whose limits are properties of the same object, named by a prefix:
 * "size" goes with "minSize", "maxSize" and "defaultSize". The functions read these by key path at
 * each call and store nothing, then convert between values, fractions of the range and display
 * text. A failed read or a value that is not a number is a parameter assertion, not a returned
 * error.
 */
#include "app/feature/items/QVPropertyRange.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"

namespace {

// The result is checked before its value is taken out, since a failed read has none.
pf::Value qvPropertyRangeRead(const pf::Object& object, const std::string& keyPath) {
    auto value = object.valueForKeyPath(keyPath);
    MVParameterAssert(value.ok(), "Can not read the key path '%s': %s", keyPath.c_str(),
                      value.error().description().c_str());
    return std::move(value).value();
}

double qvPropertyRangeNumber(const pf::Value& value, const std::string& keyPath) {
    MVParameterAssert(value.isNumber(), "The value at '%s' is not a number", keyPath.c_str());
    return value.doubleValue();
}

// Clamps into the closed interval between the two bounds, in whichever order they come.
double qvPropertyRangeClamp(double value, double a, double b) {
    // std::clamp requires its lower bound not to exceed the upper one; sorting the bounds first
    // keeps the call defined for a range written from high to low.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

}  // namespace

std::string qv_capitalizedFirstLetterOfString(std::string_view string) {
    std::string result(string);
    // The cast to unsigned char is required, as std::toupper is undefined for negative char
    // values. Just the first byte changes, so "brushSize" gives "BrushSize"; an empty string is
    // returned as it is.
    if (!result.empty()) result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

pf::Value qv_minValueForKeyPath(const pf::Object& object, std::string_view keyPath) {
    return qvPropertyRangeRead(object, "min" + qv_capitalizedFirstLetterOfString(keyPath));
}

pf::Value qv_maxValueForKeyPath(const pf::Object& object, std::string_view keyPath) {
    return qvPropertyRangeRead(object, "max" + qv_capitalizedFirstLetterOfString(keyPath));
}

pf::Value qv_defaultValueForKeyPath(const pf::Object& object, std::string_view keyPath) {
    return qvPropertyRangeRead(object, "default" + qv_capitalizedFirstLetterOfString(keyPath));
}

void qv_minValueMaxValueForKeyPath(const pf::Object& object, double& minValue, double& maxValue,
                                   std::string_view keyPath) {
    std::string path(keyPath);
    minValue = qvPropertyRangeNumber(qv_minValueForKeyPath(object, keyPath), "min" + path);
    maxValue = qvPropertyRangeNumber(qv_maxValueForKeyPath(object, keyPath), "max" + path);
}

void qv_valueMinValueMaxValueForKeyPath(const pf::Object& object, double& value, double& minValue, double& maxValue,
                                        std::string_view keyPath) {
    std::string path(keyPath);
    value = qvPropertyRangeNumber(qvPropertyRangeRead(object, path), path);
    qv_minValueMaxValueForKeyPath(object, minValue, maxValue, keyPath);
}

double qv_valueForKeyPathWithDelta(const pf::Object& object, std::string_view keyPath, double delta) {
    double value = 0, minValue = 0, maxValue = 0;
    qv_valueMinValueMaxValueForKeyPath(object, value, minValue, maxValue, keyPath);
    // The delta is a share of the whole range, not an amount in the property's unit. With a value
    // of 0.2 in [-1, 1], a delta of 0.25 adds 0.5 and gives 0.7, while 0.5 would give 1.2 and is
    // held at 1. Nothing is written back to the object.
    return qvPropertyRangeClamp(value + (maxValue - minValue) * delta, minValue, maxValue);
}

std::string qv_presentableValueForKeyPath(pf::Object& object, std::string_view keyPath) {
    // The object's own text wins; nil means that it offers none, and the text is then computed
    // from the range. A result that is not a string is shown by its description.
    pf::Value own = qv_processorPresentableValueForKeyPath(object, keyPath);
    if (!own.isNil()) {
        if (const std::string* text = own.asString()) return *text;
        return own.description();
    }
    return qv_defaultPresentableValueForKeyPath(object, keyPath);
}

std::string qv_defaultPresentableValueForKeyPath(const pf::Object& object, std::string_view keyPath) {
    double value = 0, minValue = 0, maxValue = 0;
    qv_valueMinValueMaxValueForKeyPath(object, value, minValue, maxValue, keyPath);
    // Must come before the division below, which would otherwise divide by zero; it also keeps the
    // range [0, 0] out of the symmetric case.
    if (minValue == maxValue) return "0";
    double factor = 0;
    if (maxValue == -minValue) {
        // A symmetric range shows as -100 to 100. The division is by the full width, which is
        // twice the maximum, hence 200: 0.5 in [-1, 1] gives 0.5 * 200 / 2 = 50.
        factor = 200;
    } else if (minValue == 0 && maxValue > 0) {
        // A range from zero shows as 0 to 100: 0.5 in [0, 2] gives 0.5 * 100 / 2 = 25.
        factor = 100;
    } else {
        MVAssert(false, "minValue, maxValue doesn't conform to given ranges: [%g, %g]", minValue, maxValue);
    }
    // Truncates towards zero and does not round, so 25.5 shows as 25 and -25.5 as -25. The value
    // is not clamped first.
    return std::to_string(static_cast<long>(std::trunc(value * factor / (maxValue - minValue))));
}

pf::Value qv_processorPresentableValueForKeyPath(pf::Object& object, std::string_view keyPath) {
    return qv_safePerformNonVoidSelectorWithPrefix(object, "presentable", qv_capitalizedFirstLetterOfString(keyPath));
}

double qv_fractionForValueInRange(const pf::Object& object, double value, std::string_view keyPath) {
    double minValue = 0, maxValue = 0;
    qv_minValueMaxValueForKeyPath(object, minValue, maxValue, keyPath);
    // A range without width has no position in it; 0 is returned instead of dividing by zero.
    if (minValue == maxValue) return 0;
    // Values outside the range end at 0 or 1. A range from high to low works too, as both
    // differences change sign: 3 in the range from 4 to 2 gives -1 / -2 = 0.5.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0, 1.0);
}

double qv_fractionInRangeForKeyPath(const pf::Object& object, std::string_view keyPath) {
    std::string path(keyPath);
    return qv_fractionForValueInRange(object, qvPropertyRangeNumber(qvPropertyRangeRead(object, path), path), keyPath);
}

double qv_valueForFractionInRange(const pf::Object& object, double fraction, std::string_view keyPath) {
    double minValue = 0, maxValue = 0;
    qv_minValueMaxValueForKeyPath(object, minValue, maxValue, keyPath);
    // The inverse of the fraction for values inside the range: 0.25 of [2, 4] is 2.5. A fraction
    // below 0 or above 1 ends at a bound.
    return qvPropertyRangeClamp(minValue + (maxValue - minValue) * fraction, minValue, maxValue);
}

double qv_valueForKeyPathMappedToRange(const pf::Object& object, std::string_view keyPath,
                                       std::string_view otherKeyPath, const pf::Object& other) {
    // The fraction links the two ranges: 5 in [0, 10] is 0.5, which becomes 0 in [-1, 1]. The
    // first object gives value and range, the other one only its range.
    return qv_valueForFractionInRange(other, qv_fractionInRangeForKeyPath(object, keyPath), otherKeyPath);
}

bool qv_isValueRangeSymmetricForKey(const pf::Object& object, std::string_view keyPath) {
    double minValue = 0, maxValue = 0;
    qv_minValueMaxValueForKeyPath(object, minValue, maxValue, keyPath);
    // The test against zero excludes [0, 0], which would otherwise count as symmetric. The
    // comparison is exact, with no tolerance.
    return minValue != 0 && minValue == -maxValue;
}
