#pragma once

#include <atomic>
#include <mutex>

#include "platform/runtime/ClassDescription.h"

// A keyed property that is read-only by name and can be read on any thread: `name()` loads the
// value, `setName(value)` (for the class and its subclasses) is a notifying change, and
// `setNameIfStill(expected, value)` changes it only while it holds `expected` (true when it did).
// Changes made on several threads are made one at a time, each with its observers' calls, so
// observers are told of the values in the order they were taken. Type must fit std::atomic. An
// optional last argument initialises the value. Leaves the access public.
#define PF_ATOMIC_READONLY_PROPERTY(Type, name, Name, ...)                                                      \
public:                                                                                                         \
    Type name() const { return pfAtomic_##name.load(std::memory_order_acquire); }                               \
                                                                                                                \
protected:                                                                                                      \
    void set##Name(Type value) {                                                                                \
        std::lock_guard pfChangeLock(pfAtomicChange_##name);                                                    \
        changeValue(#name, [&] { pfAtomic_##name.store(value, std::memory_order_release); });                   \
    }                                                                                                           \
    bool set##Name##IfStill(Type expected, Type value) {                                                        \
        std::lock_guard pfChangeLock(pfAtomicChange_##name);                                                    \
        if (pfAtomic_##name.load(std::memory_order_relaxed) != expected) return false;                          \
        changeValue(#name, [&] { pfAtomic_##name.store(value, std::memory_order_release); });                   \
        return true;                                                                                            \
    }                                                                                                           \
                                                                                                                \
private:                                                                                                        \
    std::atomic<Type> pfAtomic_##name{__VA_ARGS__};                                                             \
    std::mutex pfAtomicChange_##name;                                                                           \
    PF_DETAIL_MEMBER(name) { d.property(#name, &pfSelf::name); }                                                \
                                                                                                                \
public:
