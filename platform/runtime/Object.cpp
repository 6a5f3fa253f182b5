/*
 * Implements access by name for the root class: reading, setting and validating properties,
 * calling handlers, and observing changes. Each call looks the name up in the descriptor that
 * objectClass() returns, and unknown names come back as errors. Key paths are split at the dots
 * and walked one key at a time from this object. Observation state is made on first use, one
 * ObservationInfo per object, and is shared with the Observation handles given out.
 */
#include "platform/runtime/Object.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/KeyPathObservation.h"
#include "platform/runtime/RuntimeError.h"

namespace pf {

// Defined with the class descriptors (see ValidatedSetting.h).
bool propertyIsValidatedWhenSet(const Property* property);

namespace {
// Empty pieces are kept so that isValidKeyPath can refuse them: "a.b" gives two keys, "a..b" gives
// three with an empty one in the middle, and an empty path gives one empty key. The result is
// never empty, so callers may use keys[0] and keys.back().
std::vector<std::string> splitKeyPath(std::string_view keyPath) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = keyPath.find('.', start);
        keys.emplace_back(keyPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return keys;
}

bool isValidKeyPath(const std::vector<std::string>& keys) {
    for (const auto& k : keys)
        if (k.empty()) return false;
    return true;
}

Error badKeyPath(std::string_view keyPath) {
    return runtimeError(RuntimeErrorCode::UnknownKey, "Malformed key path \"" + std::string(keyPath) + "\"");
}

// One step of a key path from a value: a property of an object or an entry of a dictionary.
Result<Value> step(const Value& value, const std::string& key, std::string_view keyPath) {
    // Any other kind of value can't be stepped into, and the error names its type and the key that
    // was wanted.
    if (auto object = value.asObject()) return object->valueForKey(key);
    if (auto dictionary = value.asDictionary()) return dictionary->get(Value(key));
    return runtimeError(RuntimeErrorCode::NotAnObject, "Key path \"" + std::string(keyPath) + "\" runs through a " +
                                                           Value::typeName(value.type()) + " at \"" + key + "\"");
}
} // namespace

Object::~Object() = default;

// Shows the address, so two objects of one class print differently. snprintf cuts the text at the
// buffer's size.
std::string Object::description() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + buf + ">";
}

// The static local makes the descriptor once, even with several threads calling. It is never
// deleted, so references to it stay valid until the process ends.
const Class& Object::staticClass() {
    static const Class& cls = [] () -> const Class& {
        auto* c = new Class("Object", nullptr);
        c->setFactory([] { return std::make_shared<Object>(); });
        // Finished before it is added, so a look-up in the registry can't meet a half-built
        // descriptor.
        c->finish();
        ClassRegistry::add(*c);
        return *c;
    }();
    return cls;
}

const Class& Object::objectClass() const { return staticClass(); }

const std::string& Object::className() const { return objectClass().name(); }

bool Object::isKindOfClass(const Class& cls) const { return objectClass().isSubclassOf(cls); }

Result<Value> Object::valueForKey(std::string_view key) const {
    const Property* p = objectClass().property(key);
    if (!p)
        return runtimeError(RuntimeErrorCode::UnknownKey,
                            "Class " + className() + " has no key \"" + std::string(key) + "\"");
    return p->get(*this);
}

// Errors come in a fixed order: unknown key, read-only key, then a refusal by the validator. The
// property is untouched in these cases.
Status Object::setValueForKey(const Value& value, std::string_view key) {
    const Property* p = objectClass().property(key);
    if (!p)
        return runtimeError(RuntimeErrorCode::UnknownKey,
                            "Class " + className() + " has no key \"" + std::string(key) + "\"");
    if (!p->set)
        return runtimeError(RuntimeErrorCode::ReadOnlyKey,
                            "Key \"" + std::string(key) + "\" of class " + className() + " is read-only");
    // A property marked so refuses what its check refuses, and says so.
    if (propertyIsValidatedWhenSet(p) && p->validate)
        if (Status valid = p->validate(*this, value); !valid) return valid;
    return p->set(*this, value);
}

// Changes nothing. It runs the validator whether or not the property is marked for checking when
// set, and a property without one accepts every value here.
Status Object::validateValueForKey(const Value& value, std::string_view key) const {
    const Property* p = objectClass().property(key);
    if (!p)
        return runtimeError(RuntimeErrorCode::UnknownKey,
                            "Class " + className() + " has no key \"" + std::string(key) + "\"");
    if (!p->set)
        return runtimeError(RuntimeErrorCode::ReadOnlyKey,
                            "Key \"" + std::string(key) + "\" of class " + className() + " is read-only");
    return p->validate ? p->validate(*this, value) : Status();
}

Result<Value> Object::valueForKeyPath(std::string_view keyPath) const {
    auto keys = splitKeyPath(keyPath);
    if (!isValidKeyPath(keys)) return badKeyPath(keyPath);
    auto first = valueForKey(keys[0]);
    if (!first) return first;
    Value value = std::move(*first);
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // An absent value in the middle ends the walk with nil and no error: "a.b" is nil when a
        // is nil or the null marker. An absent value at the end is returned as it is.
        if (value.isNil() || value.isNull()) return Value();
        auto next = step(value, keys[i], keyPath);
        if (!next) return next;
        value = std::move(*next);
    }
    return value;
}

Status Object::setValueForKeyPath(const Value& value, std::string_view keyPath) {
    auto keys = splitKeyPath(keyPath);
    if (!isValidKeyPath(keys)) return badKeyPath(keyPath);
    // Keeps the object that target points to alive, since the value it came from goes away at the
    // end of each round.
    std::shared_ptr<Object> holder;
    Object* target = this;
    // Walks all keys but the last: for "a.b.c" it reads a and b and sets c on what b holds. A
    // single key skips the loop and is set on this object.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        auto next = target->valueForKey(keys[i]);
        if (!next) return next.error();
        // With nothing there to set the key on, the call does nothing and still reports success.
        if (next->isNil() || next->isNull()) return {};
        holder = next->asObject();
        // Unlike valueForKeyPath, this doesn't pass through dictionaries; only objects can stand
        // before the last key.
        if (!holder)
            return runtimeError(RuntimeErrorCode::NotAnObject, "Key path \"" + std::string(keyPath) + "\" runs through a " +
                                                                   Value::typeName(next->type()) + " at \"" + keys[i] + "\"");
        target = holder.get();
    }
    return target->setValueForKey(value, keys.back());
}

bool Object::respondsTo(std::string_view name) const { return objectClass().respondsTo(name); }

// Having no such handler is an error and not an exception; respondsTo lets a caller ask first.
Result<Value> Object::perform(std::string_view name, const Array& arguments) {
    const Handler* h = objectClass().handler(name);
    if (!h)
        return runtimeError(RuntimeErrorCode::UnknownHandler,
                            "Class " + className() + " has no handler \"" + std::string(name) + "\"");
    return h->invoke(*this, arguments);
}

ObservationInfo& Object::observationInfo() {
    // The usual path takes no lock. The acquire pairs with the release store below, so a thread
    // that sees the pointer also sees the finished object behind it.
    if (auto info = observationInfo_.load(std::memory_order_acquire)) return *info;
    // Made once per object, so a plain shared lock is enough.
    static std::mutex creation;
    std::lock_guard lock(creation);
    // Tested again under the lock, as another thread may have made it since the load above.
    if (!observationOwner_) {
        observationOwner_ = std::make_shared<ObservationInfo>();
        observationInfo_.store(observationOwner_.get(), std::memory_order_release);
    }
    return *observationOwner_;
}

namespace {
// Registers one observation and returns its id. A single key reports straight to the handler; a
// longer path gets a KeyPathObservation, with this object as link 0 and the rest attached from
// link 1.
std::uint64_t startObservation(Object& object, ObservationInfo& info, std::string_view keyPath,
                               ObservingOptions options, ChangeHandler handler, std::weak_ptr<const void> owner,
                               const void* ownerId) {
    auto keys = splitKeyPath(keyPath);
    // Thrown before anything is registered, so a malformed path leaves no trace in info.
    if (!isValidKeyPath(keys)) throw std::invalid_argument("malformed key path \"" + std::string(keyPath) + "\"");
    auto registration = std::make_shared<ObservationInfo::Registration>();
    registration->key = keys[0];
    registration->property = object.objectClass().property(keys[0]);
    registration->keyPath = std::string(keyPath);
    registration->owner = std::move(owner);
    registration->ownerId = ownerId;
    std::uint64_t id;
    if (keys.size() == 1) {
        registration->options = options;
        // Copied and not moved, because the handler may be called once more below for the initial
        // report.
        registration->callback = handler;
        id = info.add(registration);
    } else {
        // This empties keys, so the code below uses registration->key for the first one.
        auto path = std::make_shared<KeyPathObservation>(std::move(keys), options, handler);
        std::weak_ptr<KeyPathObservation> weak = path;
        registration->options = path->linkOptions(0);
        // The registration owns the path through keepAlive and the callback holds it only weakly,
        // so a callback that runs after the path is gone does nothing.
        registration->callback = [weak](const KeyValueChange& change) {
            if (auto p = weak.lock()) p->linkChanged(0, change);
        };
        registration->keepAlive = path;
        // Added before the first value is read, which leaves no gap between reading and listening
        // where a change to the first key would go unnoticed.
        id = info.add(registration);
        auto first = object.valueForKey(registration->key);
        // A failed read attaches an empty value and isn't reported.
        path->attach(1, first ? *first : Value());
    }
    // The initial report is made on the caller's thread before the id is returned, so a handler
    // can't yet use its Observation during it. The current value is included only when New is
    // asked for too.
    if (has(options, ObservingOptions::Initial)) {
        KeyValueChange change;
        if (has(options, ObservingOptions::New)) {
            auto current = object.valueForKeyPath(keyPath);
            if (current) change.newValue = std::move(*current);
        }
        handler(change);
    }
    return id;
}
} // namespace

// observationInfo() has to run first, as it fills observationOwner_, which the handle shares.
Observation Object::observe(std::string_view keyPath, ObservingOptions options, ChangeHandler handler) {
    auto& info = observationInfo();
    auto id = startObservation(*this, info, keyPath, options, std::move(handler), {}, nullptr);
    return Observation(observationOwner_, id);
}

// Returns no handle: the observation is found again by ownerId, the pointer that removeObserver is
// given.
void Object::addOwnedObservation(std::weak_ptr<const void> owner, const void* ownerId, std::string_view keyPath,
                                 ObservingOptions options, ChangeHandler handler) {
    auto& info = observationInfo();
    startObservation(*this, info, keyPath, options, std::move(handler), std::move(owner), ownerId);
}

void Object::removeObserver(const void* observer, std::string_view keyPath) {
    // Reads the pointer without creating anything, so removing from an object that was never
    // observed does nothing.
    if (auto info = observationInfo_.load(std::memory_order_acquire)) info->removeOwned(observer, &keyPath);
}

void Object::removeObserver(const void* observer) {
    // Passes null in place of a path, so the observer's registrations aren't narrowed to one path.
    if (auto info = observationInfo_.load(std::memory_order_acquire)) info->removeOwned(observer, nullptr);
}

// Never returns: the failure leaves as std::invalid_argument, its text being the condition, " in "
// and the operation.
void Object::boundedCheckFailed(const BoundedCheckFailure& failure) {
    throw std::invalid_argument(std::string(failure.condition) + " in " + failure.operation());
}

} // namespace pf
