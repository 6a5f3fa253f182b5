#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/IndexSet.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Observation.h"
#include "platform/runtime/ObservationInfo.h"

namespace pf {

class Class;
struct BoundedCheckFailure;

// Base of every reference object that can be boxed in a Value, registered by class name, observed
// by key or archived. Objects are held by shared_ptr and are not copyable.
//
// A class takes part in the runtime by naming itself with PF_CLASS (ClassDescription.h); its keyed
// properties, handlers and injected requirements are declared once there. Everything below works
// by name through that declaration.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Identity by default; value objects override both.
    virtual bool isEqual(const Object& other) const { return this == &other; }
    virtual std::size_t hash() const { return std::hash<const void*>()(this); }
    virtual std::string description() const;

    // The class descriptor of Object itself, and of this object's own class.
    static const Class& staticClass();
    virtual const Class& objectClass() const;
    const std::string& className() const;
    // True when this object's class is `cls` or derives from it.
    bool isKindOfClass(const Class& cls) const;

    // Key-value coding. An unknown key, a read-only key or a value that does not fit the property
    // is an error (values from files are checked, never trusted).
    Result<Value> valueForKey(std::string_view key) const;
    Status setValueForKey(const Value& value, std::string_view key);
    // Dotted paths run through object-valued properties (and, for reading, dictionaries). A nil
    // link ends the path: reading gives nil and setting does nothing.
    Result<Value> valueForKeyPath(std::string_view keyPath) const;
    Status setValueForKeyPath(const Value& value, std::string_view keyPath);
    // Whether setting the value would be accepted (type, and range for bounded properties),
    // without setting it.
    Status validateValueForKey(const Value& value, std::string_view key) const;
    // True when a property (getter) or a handler of that name exists.
    bool respondsTo(std::string_view name) const;

    // Calls the handler registered under `name` with boxed arguments.
    Result<Value> perform(std::string_view name, const Array& arguments = {});

    // Observation of a key or a dotted key path. The observation lasts until the returned handle
    // goes or the object goes, whichever is first.
    Observation observe(std::string_view keyPath, ObservingOptions options, ChangeHandler handler);
    // Observation held weakly by an observer object: it lapses when the observer goes, and the
    // handler receives the observer (kept alive for the call).
    template <class O, class F>
    void addObserver(const std::shared_ptr<O>& observer, std::string_view keyPath, ObservingOptions options,
                     F handler) {
        std::weak_ptr<O> weak = observer;
        addOwnedObservation(std::weak_ptr<const void>(observer), static_cast<const void*>(observer.get()), keyPath,
                            options, [weak, handler = std::move(handler)](const KeyValueChange& change) {
                                if (auto o = weak.lock()) handler(*o, change);
                            });
    }
    // `observer` is the pointer that was passed to addObserver.
    void removeObserver(const void* observer, std::string_view keyPath);
    void removeObserver(const void* observer);

    // Runs `mutate` as a change of `key`: observers of the key, and of keys that depend on it, are
    // told before (prior) and after. Every notifying setter goes through here; when nobody observes
    // the object this costs one load.
    template <class F>
    void changeValue(std::string_view key, F&& mutate) {
        ObservationInfo* info = observationInfo_.load(std::memory_order_acquire);
        if (!info) {
            std::forward<F>(mutate)();
            return;
        }
        auto pending = info->willChange(*this, key, KeyValueChange::Kind::Setting, nullptr);
        std::forward<F>(mutate)();
        if (pending) info->didChange(*this, pending);
    }
    // The same for an indexed change of an array property (insertion, removal or replacement of
    // the elements at `indexes`).
    template <class F>
    void changeArray(std::string_view key, KeyValueChange::Kind kind, const IndexSet& indexes, F&& mutate) {
        ObservationInfo* info = observationInfo_.load(std::memory_order_acquire);
        if (!info) {
            std::forward<F>(mutate)();
            return;
        }
        auto pending = info->willChange(*this, key, kind, &indexes);
        std::forward<F>(mutate)();
        if (pending) info->didChange(*this, pending);
    }

    // Called when a bounded property's check fails. Classes find this by name, so a class (and
    // its subclasses) may declare its own static boundedCheckFailed to raise its own assertion.
    // This one throws std::invalid_argument.
    [[noreturn]] static void boundedCheckFailed(const BoundedCheckFailure& failure);

private:
    ObservationInfo& observationInfo();
    void addOwnedObservation(std::weak_ptr<const void> owner, const void* ownerId, std::string_view keyPath,
                             ObservingOptions options, ChangeHandler handler);

    std::atomic<ObservationInfo*> observationInfo_{nullptr};
    std::shared_ptr<ObservationInfo> observationOwner_;
};

} // namespace pf
