#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

// Range questions about a bounded value reachable by a key path on any object. Beside a value
// `<key>` its owner answers `min<Key>`, `max<Key>` and `default<Key>` (the bounded property
// declaration gives all three) and may answer `presentable<Key>` with a text of its own. Only the
// first component of a dotted key path gains the prefix, so the rest of the path is read on the
// prefixed first component. Every value, minimum and maximum is read as a double.

pf::Value qv_minValueForKeyPath(const pf::Object& object, std::string_view keyPath);
pf::Value qv_maxValueForKeyPath(const pf::Object& object, std::string_view keyPath);
pf::Value qv_defaultValueForKeyPath(const pf::Object& object, std::string_view keyPath);

// The current value plus delta times the range's width, clamped into the range.
double qv_valueForKeyPathWithDelta(const pf::Object& object, std::string_view keyPath, double delta);

// The owner's presentable text when it has one, else the default percentage text.
std::string qv_presentableValueForKeyPath(pf::Object& object, std::string_view keyPath);
// "0" for an empty range; else the value as a whole percentage of the maximum, truncated toward
// zero. Only symmetric ranges and ranges from 0 to a positive maximum have this text: any other
// range is an internal inconsistency (such parameters provide their own presentable getter).
std::string qv_defaultPresentableValueForKeyPath(const pf::Object& object, std::string_view keyPath);
// The result of the owner's presentable getter, or nil when it has none.
pf::Value qv_processorPresentableValueForKeyPath(pf::Object& object, std::string_view keyPath);

// The other object's value at this object's fraction in its range.
double qv_valueForKeyPathMappedToRange(const pf::Object& object, std::string_view keyPath,
                                       std::string_view otherKeyPath, const pf::Object& other);
double qv_fractionInRangeForKeyPath(const pf::Object& object, std::string_view keyPath);
// 0 for an empty range; else the position of the value, within 0 and 1.
double qv_fractionForValueInRange(const pf::Object& object, double value, std::string_view keyPath);
// Minimum plus fraction times the range's width, clamped into the range.
double qv_valueForFractionInRange(const pf::Object& object, double fraction, std::string_view keyPath);
// True when the minimum is not 0 and equals minus the maximum.
bool qv_isValueRangeSymmetricForKey(const pf::Object& object, std::string_view keyPath);

void qv_valueMinValueMaxValueForKeyPath(const pf::Object& object, double& value, double& minValue, double& maxValue,
                                        std::string_view keyPath);
void qv_minValueMaxValueForKeyPath(const pf::Object& object, double& minValue, double& maxValue,
                                   std::string_view keyPath);

// The string with its first character upper-cased.
std::string qv_capitalizedFirstLetterOfString(std::string_view string);
