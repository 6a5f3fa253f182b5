#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Predicate.h"

// Calling methods by names composed at run time, composing key paths, observing with blocks that
// run only on real changes, and walking the observable key paths of model trees. Methods by name
// are the handlers (and properties) a class declares to the runtime.

// The prefix with its spaces removed, then the suffix, with the first character in lower case:
// ("Clear Mask", "ItemSelected:") gives "clearMaskItemSelected:". The whole must not be empty.
std::string qv_selectorNameWithPrefix(std::string_view prefix, std::string_view suffix);

// Call the handler when the object answers to the name; otherwise nothing (and nil).
void qv_safePerformSelector(pf::Object& object, std::string_view name);
pf::Value qv_safePerformNonVoidSelector(pf::Object& object, std::string_view name);
void qv_safePerformSelector(pf::Object& object, std::string_view name, const pf::Value& argument);
pf::Value qv_safePerformNonVoidSelector(pf::Object& object, std::string_view name, const pf::Value& argument);
void qv_safePerformSelector(pf::Object& object, std::string_view name, const pf::Value& first, const pf::Value& second);
pf::Value qv_safePerformNonVoidSelector(pf::Object& object, std::string_view name, const pf::Value& first,
                                        const pf::Value& second);
// The same with the composed name.
void qv_safePerformSelectorWithPrefix(pf::Object& object, std::string_view prefix, std::string_view suffix);
pf::Value qv_safePerformNonVoidSelectorWithPrefix(pf::Object& object, std::string_view prefix, std::string_view suffix);
void qv_safePerformSelectorWithPrefix(pf::Object& object, std::string_view prefix, std::string_view suffix,
                                      const pf::Value& argument);
pf::Value qv_safePerformNonVoidSelectorWithPrefix(pf::Object& object, std::string_view prefix, std::string_view suffix,
                                                  const pf::Value& argument);
// Sets the value only when the object answers to a name equal to the whole key path (so a path of
// several keys never sets anything).
void qv_safeSetValueForKeyPath(pf::Object& object, const pf::Value& value, std::string_view keyPath);

// The predicate's answer; false when the object lacks a key the predicate names. Other failures
// are passed on.
pf::Result<bool> qv_safeEvaluateWithObject(const pf::Predicate& predicate, const pf::Value& object);

// Key paths: both empty gives ""; one empty gives the other; else "prefix.suffix".
std::string qv_keyPathWithPrefix(std::string_view prefix, std::string_view suffix);
// Each key under the prefix; every member must be text.
pf::Set qv_keyPathSetFromKeys(const pf::Set& keys, std::string_view prefix);

// Observes the key path with (old, new); the block runs unless the old value exists and equals the
// new one. Null block: nothing observed.
using QVObservationBlock = std::function<void(const pf::Value& oldValue, const pf::Value& newValue)>;
pf::Observation qv_observe(pf::Object& object, std::string_view keyPath, QVObservationBlock block);
// The same, and the block runs at once with no old value.
pf::Observation qv_observeWithInitial(pf::Object& object, std::string_view keyPath, QVObservationBlock block);

// The class of the property's declared object type; none for no such property or one that does
// not hold objects.
const pf::Class* qv_classOfProperty(const pf::Class& cls, std::string_view name);
// The observable keys of a model class: its fields. Other classes have none.
pf::Set qv_observablePropertyKeys(const pf::Class& cls);
// The class's keys under the prefix and, to the depth, those of the model classes its properties
// are declared with.
pf::Set qv_observableKeyPathsOfModel(const pf::Class& cls, std::string_view prefix, unsigned maxDepth);
