/*
 * Helpers for reaching objects through the runtime by name. The calling functions all end in
 * performIfAnswered, the prefixed ones after composing the name first, and the observing functions
 * share observeKeyPath, which filters out changes that change nothing. The model walk joins keys
 * with the same path helpers, class by class, from declared property types, so it needs no live
 * objects.
 */
#include "app/foundation/utilities/QVObjectUtilities.h"

#include <cctype>

#include "MVKit/MVAssert.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/RuntimeError.h"

// Spaces are dropped from the prefix alone; those in the suffix stay, and capitals after the first
// character are kept.
std::string qv_selectorNameWithPrefix(std::string_view prefix, std::string_view suffix) {
    std::string name;
    for (char c : prefix)
        if (c != ' ') name += c;
    name += suffix;
    // Must come before name[0] is touched: a prefix of nothing but spaces with an empty suffix
    // also leaves no character.
    MVParameterAssert(!name.empty(), "A selector name needs at least one character");
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

namespace {
// A missing handler is silent, while one that fails is logged. Both give nil, as may a handler
// that succeeds, so callers cannot tell these cases apart by the result.
pf::Value performIfAnswered(pf::Object& object, std::string_view name, const pf::Array& arguments) {
    if (!object.objectClass().hasHandler(name)) return {};
    auto result = object.perform(name, arguments);
    if (!result) {
        MVLogError("%s of %s failed: %s", std::string(name).c_str(), object.className().c_str(),
                   result.error().description().c_str());
        return {};
    }
    return *result;
}
}  // namespace

void qv_safePerformSelector(pf::Object& object, std::string_view name) {
    performIfAnswered(object, name, {});
}
pf::Value qv_safePerformNonVoidSelector(pf::Object& object, std::string_view name) {
    return performIfAnswered(object, name, {});
}
void qv_safePerformSelector(pf::Object& object, std::string_view name, const pf::Value& argument) {
    performIfAnswered(object, name, {argument});
}
pf::Value qv_safePerformNonVoidSelector(pf::Object& object, std::string_view name, const pf::Value& argument) {
    return performIfAnswered(object, name, {argument});
}
void qv_safePerformSelector(pf::Object& object, std::string_view name, const pf::Value& first,
                            const pf::Value& second) {
    performIfAnswered(object, name, {first, second});
}
pf::Value qv_safePerformNonVoidSelector(pf::Object& object, std::string_view name, const pf::Value& first,
                                        const pf::Value& second) {
    return performIfAnswered(object, name, {first, second});
}
void qv_safePerformSelectorWithPrefix(pf::Object& object, std::string_view prefix, std::string_view suffix) {
    qv_safePerformSelector(object, qv_selectorNameWithPrefix(prefix, suffix));
}
pf::Value qv_safePerformNonVoidSelectorWithPrefix(pf::Object& object, std::string_view prefix,
                                                  std::string_view suffix) {
    return qv_safePerformNonVoidSelector(object, qv_selectorNameWithPrefix(prefix, suffix));
}
void qv_safePerformSelectorWithPrefix(pf::Object& object, std::string_view prefix, std::string_view suffix,
                                      const pf::Value& argument) {
    qv_safePerformSelector(object, qv_selectorNameWithPrefix(prefix, suffix), argument);
}
pf::Value qv_safePerformNonVoidSelectorWithPrefix(pf::Object& object, std::string_view prefix, std::string_view suffix,
                                                  const pf::Value& argument) {
    return qv_safePerformNonVoidSelector(object, qv_selectorNameWithPrefix(prefix, suffix), argument);
}

// A name the class does not have is passed over silently; a set that the object refuses is logged
// and not reported to the caller.
void qv_safeSetValueForKeyPath(pf::Object& object, const pf::Value& value, std::string_view keyPath) {
    if (!object.objectClass().property(keyPath)) return;
    if (pf::Status status = object.setValueForKeyPath(value, keyPath); !status)
        MVLogError("Setting %s of %s failed: %s", std::string(keyPath).c_str(), object.className().c_str(),
                   status.error().description().c_str());
}

pf::Result<bool> qv_safeEvaluateWithObject(const pf::Predicate& predicate, const pf::Value& object) {
    auto answer = predicate.evaluate(object);
    // Here !answer means that the evaluation failed, not that the predicate was false. Both domain
    // and code are compared, since a code number identifies an error only within its own domain.
    if (!answer && answer.error().domain() == pf::RuntimeErrorDomain &&
        answer.error().code() == static_cast<long>(pf::RuntimeErrorCode::UnknownKey))
        return false;
    return answer;
}

std::string qv_keyPathWithPrefix(std::string_view prefix, std::string_view suffix) {
    // An empty prefix must not leave a leading dot: the model walk can start with one at the root
    // and still get plain keys such as "a" rather than ".a".
    if (prefix.empty()) return std::string(suffix);
    if (suffix.empty()) return std::string(prefix);
    return std::string(prefix) + "." + std::string(suffix);
}

pf::Set qv_keyPathSetFromKeys(const pf::Set& keys, std::string_view prefix) {
    pf::Set out;
    for (const pf::Value& key : keys) {
        MVAssert(key.isString(), "Set contains non-string objects: %s", pf::Value(keys).description().c_str());
        out.insert(pf::Value(qv_keyPathWithPrefix(prefix, key.string())));
    }
    return out;
}

namespace {
// The one place where observing options are chosen. Old is always requested because the filter
// below compares it with the new value.
pf::Observation observeKeyPath(pf::Object& object, std::string_view keyPath, bool initial, QVObservationBlock block) {
    if (!block) return {};
    auto options = pf::ObservingOptions::Old | pf::ObservingOptions::New;
    if (initial) options = options | pf::ObservingOptions::Initial;
    return object.observe(keyPath, options, [block = std::move(block)](const pf::KeyValueChange& change) {
        // Going from 3 to 3 is dropped and from 3 to 4 is passed on. A nil old value always
        // passes, which lets the initial call through but also a change from nil to nil.
        if (!change.oldValue.isNil() && change.oldValue == change.newValue) return;
        block(change.oldValue, change.newValue);
    });
}
}  // namespace

pf::Observation qv_observe(pf::Object& object, std::string_view keyPath, QVObservationBlock block) {
    return observeKeyPath(object, keyPath, false, std::move(block));
}

pf::Observation qv_observeWithInitial(pf::Object& object, std::string_view keyPath, QVObservationBlock block) {
    return observeKeyPath(object, keyPath, true, std::move(block));
}

// The result points at the class held by the property's type, so callers do not own it. It is the
// declared class: an instance of a subclass stored there is not looked at.
const pf::Class* qv_classOfProperty(const pf::Class& cls, std::string_view name) {
    const pf::Property* property = cls.property(name);
    if (!property || !property->type.isObjectReference()) return nullptr;
    return &property->type.objectClass();
}

pf::Set qv_observablePropertyKeys(const pf::Class& cls) {
    pf::Set keys;
    // The check keeps propertyKeys from being asked about a class that is not a model.
    if (!cls.isSubclassOf(pf::Model::staticClass())) return keys;
    for (const std::string& key : pf::Model::propertyKeys(cls)) keys.insert(pf::Value(key));
    return keys;
}

// With prefix "s", a key "a" declared as a model that has a key "b" gives {s.a} at depth 1 and
// {s.a, s.a.b} at depth 2. Depth 0 gives nothing. The limit is also what ends the recursion when a
// model class has a property of its own type.
pf::Set qv_observableKeyPathsOfModel(const pf::Class& cls, std::string_view prefix, unsigned maxDepth) {
    if (maxDepth == 0 || !cls.isSubclassOf(pf::Model::staticClass())) return {};
    const pf::Set keys = qv_observablePropertyKeys(cls);
    pf::Set paths = qv_keyPathSetFromKeys(keys, prefix);
    for (const pf::Value& key : keys) {
        // Non-object properties yield no class here, and object classes that are not models return
        // an empty set from the recursive call, so both add just their own key.
        if (const pf::Class* nested = qv_classOfProperty(cls, key.string()))
            for (const pf::Value& path :
                 qv_observableKeyPathsOfModel(*nested, qv_keyPathWithPrefix(prefix, key.string()), maxDepth - 1))
                paths.insert(path);
    }
    return paths;
}
