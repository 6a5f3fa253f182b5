#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "platform/runtime/ClassDescription.h"

// Bounded properties
// ------------------
// A parameter with a range is declared with one line in the class body:
//
//     PF_BOUNDED_PROPERTY(double, targetProgress, TargetProgress, 0.0, 1.0, 0.0, needsUpdate_ = true)
//
// (type, name, name with a capital, minimum, maximum, default, then the setter's reaction: any
// statements, or nothing). It gives, in C++:
//   targetProgress()                     the value; while unset it checks and stores the default first
//   setTargetProgress(v)                 check, store, mark as set, then the reaction; a notifying change
//   minTargetProgress(), maxTargetProgress(), defaultTargetProgress()
//                                        virtual, so subclasses may override them
//   targetProgressIsSet(), setTargetProgressIsSet(b)
//                                        the has-been-set flag (C++ reserves names with "__")
//   _verifyTargetProgress(v)             the range check alone
//   _verifyAndSetTargetProgress(v)       check and store, without the reaction or a notification
// and, by name: "targetProgress" (read-write, range-checked), "__targetProgressSet" (read-write),
// "minTargetProgress", "maxTargetProgress", "defaultTargetProgress" (read-only); the class marks
// the name as "bounded" (Class::ownMarks), in declaration order.
//
// A value below the minimum fails with the condition "targetProgress >= self.minTargetProgress",
// one above the maximum with "targetProgress <= self.maxTargetProgress" (a NaN is never at least
// the minimum); minimum and maximum are read anew through their getters at every check. A failed
// check changes nothing and goes to the class's static boundedCheckFailed (Object's throws
// std::invalid_argument; a class may declare its own to raise its own assertion).
//
// The value type needs Boxing and BoundedTraits: numbers have both; a small struct needs a
// StructEncoding and a BoundedTraits specialisation (FloatComponentBounds for structs of floats).
//
// PF_BOUNDED_PROPERTY_CUSTOM_SETTER declares the same members except that the class writes the
// setter itself (for example to bring the value into range first); such a setter should run as
// changeValue("name", ...) so that typed calls notify too.

namespace pf {

// When a value is at least the minimum and at most the maximum.
template <class T>
struct BoundedTraits;

template <class T>
    requires std::is_arithmetic_v<T>
struct BoundedTraits<T> {
    static bool atLeast(const T& value, const T& min) { return value >= min; }
    static bool atMost(const T& value, const T& max) { return value <= max; }
};

// For plain structs of floats (vectors, colours): every component against the bound's component.
template <class T>
struct FloatComponentBounds {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0,
                  "FloatComponentBounds is for plain structs of floats");
    static constexpr std::size_t Count = sizeof(T) / sizeof(float);

    static bool atLeast(const T& value, const T& min) {
        return all(value, min, [](float v, float m) { return v >= m; });
    }
    static bool atMost(const T& value, const T& max) {
        return all(value, max, [](float v, float m) { return v <= m; });
    }

private:
    template <class C>
    static bool all(const T& a, const T& b, C compare) {
        float x[Count], y[Count];
        std::memcpy(x, &a, sizeof(T));
        std::memcpy(y, &b, sizeof(T));
        for (std::size_t i = 0; i < Count; ++i)
            if (!compare(x[i], y[i])) return false;
        return true;
    }
};

// What a failed range check hands to boundedCheckFailed.
struct BoundedCheckFailure {
    const Object& object;
    const char* condition;  // "targetProgress >= self.minTargetProgress"
    const char* selector;   // "_verifyTargetProgress:"
    const char* file;
    int line;

    // "-[<class of the object> _verifyTargetProgress:]"
    std::string operation() const;
};

// The stored value and its has-been-set flag. A getter may store the default while other threads
// read too, so the flag is atomic and the default is stored under a lock, once.
template <class T>
struct BoundedValue {
    T value{};
    std::atomic<bool> isSet{false};

    BoundedValue() = default;
    BoundedValue(const BoundedValue& other) : value(other.value), isSet(other.isSet.load()) {}
    BoundedValue& operator=(const BoundedValue& other) {
        value = other.value;
        isSet = other.isSet.load();
        return *this;
    }
};

namespace detail {
// The failed condition's text, or null when the value is in range.
template <class T>
const char* boundsViolation(const T& value, const T& min, const T& max, const char* belowMin, const char* aboveMax) {
    if (!BoundedTraits<T>::atLeast(value, min)) return belowMin;
    if (!BoundedTraits<T>::atMost(value, max)) return aboveMax;
    return nullptr;
}

Status boundsStatus(const char* violation);

// The lock under which getters store a default (shared by all objects: it is taken only the first
// time an unset value is read).
std::mutex& lazyDefaultMutex();

template <class Self>
[[noreturn]] void failBoundedCheck(const Object& object, const char* condition, const char* selector, const char* file,
                                   int line) {
    Self::boundedCheckFailed(BoundedCheckFailure{object, condition, selector, file, line});
    // A class's own handler must not return; if it does, the value is still refused.
    Object::boundedCheckFailed(BoundedCheckFailure{object, condition, selector, file, line});
}
} // namespace detail

} // namespace pf

#define PF_DETAIL_BOUNDED_MEMBERS(Type, name, Name, minValue, maxValue, defaultValue)                         \
public:                                                                                                     \
    virtual Type min##Name() const { return minValue; }                                                     \
    virtual Type max##Name() const { return maxValue; }                                                     \
    virtual Type default##Name() const { return defaultValue; }                                             \
    Type name() const {                                                                                     \
        if (!pfBounded_##name.isSet.load(std::memory_order_acquire)) pfStoreDefault_##name();               \
        return pfBounded_##name.value;                                                                      \
    }                                                                                                       \
    bool name##IsSet() const { return pfBounded_##name.isSet; }                                             \
    void set##Name##IsSet(bool isSet) {                                                                     \
        changeValue("__" #name "Set", [&] { pfBounded_##name.isSet = isSet; });                             \
    }                                                                                                       \
    void _verify##Name(const Type& value) const {                                                           \
        if (const char* failed = pfBoundsViolation_##name(value))                                           \
            ::pf::detail::failBoundedCheck<pfSelf>(*this, failed, "_verify" #Name ":", __FILE__, __LINE__); \
    }                                                                                                       \
    void _verifyAndSet##Name(const Type& value) { pfCheckAndStore_##name(value); }                          \
                                                                                                            \
private:                                                                                                    \
    const char* pfBoundsViolation_##name(const Type& value) const {                                         \
        return ::pf::detail::boundsViolation<Type>(value, min##Name(), max##Name(),                         \
                                                   #name " >= self.min" #Name, #name " <= self.max" #Name); \
    }                                                                                                       \
    void pfCheckAndStore_##name(const Type& value) {                                                        \
        _verify##Name(value);                                                                               \
        pfBounded_##name.value = value;                                                                     \
        pfBounded_##name.isSet.store(true, std::memory_order_release);                                      \
    }                                                                                                       \
    void pfStoreDefault_##name() const {                                                                    \
        std::lock_guard pfLock(::pf::detail::lazyDefaultMutex());                                          \
        if (pfBounded_##name.isSet.load(std::memory_order_relaxed)) return;                                 \
        const Type value = default##Name();                                                                 \
        _verify##Name(value);                                                                               \
        pfBounded_##name.value = value;                                                                     \
        pfBounded_##name.isSet.store(true, std::memory_order_release);                                      \
    }                                                                                                       \
    mutable ::pf::BoundedValue<Type> pfBounded_##name;                                                      \
    PF_DETAIL_MEMBER(name) {                                                                                \
        d.field(#name, &pfSelf::name, &pfSelf::set##Name)                                                   \
            .template validator<Type>(#name,                                                                \
                                      [](const pfSelf& o, const Type& v) {                                  \
                                          return ::pf::detail::boundsStatus(o.pfBoundsViolation_##name(v)); \
                                      })                                                                    \
            .property("__" #name "Set", &pfSelf::name##IsSet, &pfSelf::set##Name##IsSet)                    \
            .property("min" #Name, &pfSelf::min##Name)                                                      \
            .property("max" #Name, &pfSelf::max##Name)                                                      \
            .property("default" #Name, &pfSelf::default##Name)                                              \
            .mark("bounded", #name);                                                                        \
    }

#define PF_BOUNDED_PROPERTY(Type, name, Name, minValue, maxValue, defaultValue, ...) \
    PF_DETAIL_BOUNDED_MEMBERS(Type, name, Name, minValue, maxValue, defaultValue)    \
                                                                                     \
public:                                                                              \
    virtual void set##Name(Type value) {                                             \
        changeValue(#name, [&] {                                                     \
            _verifyAndSet##Name(value);                                              \
            __VA_ARGS__;                                                             \
        });                                                                          \
    }

#define PF_BOUNDED_PROPERTY_CUSTOM_SETTER(Type, name, Name, minValue, maxValue, defaultValue) \
    PF_DETAIL_BOUNDED_MEMBERS(Type, name, Name, minValue, maxValue, defaultValue)             \
                                                                                              \
public:                                                                                       \
    virtual void set##Name(Type value);
