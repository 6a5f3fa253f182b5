#pragma once

#include <string>

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"

// Checks for programming errors. A failed check logs the failure at ERROR level through the
// shared logger and then throws: MVParameterAssert an MVInvalidArgumentException (a caller passed
// a bad argument), MVAssert an MVInternalInconsistencyException (a broken state or invariant).
// Recoverable failures (files, decoding, outside data) return errors instead.
//
//   MVParameterAssert(length > 0, "Length must be positive");
//   MVAssert(index < count, "No entry for %s", name.c_str());
//
// The optional message is a printf format literal followed by its arguments.

[[noreturn]] void MVRaiseParameterAssertion(const char* condition, const char* function, const char* file, int line,
                                            const std::string& message);
[[noreturn]] void MVRaiseAssertion(const char* condition, const char* function, const char* file, int line,
                                   const std::string& message);
[[noreturn]] void MVRaiseMethodNotImplemented(const char* function, const char* file, int line);

inline std::string MVAssertionMessage() {
    return {};
}
std::string MVAssertionMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define MVParameterAssert(condition, ...)                                                  \
    do {                                                                                   \
        if (!(condition)) [[unlikely]]                                                     \
            MVRaiseParameterAssertion(#condition, __PRETTY_FUNCTION__, __FILE__, __LINE__, \
                                      MVAssertionMessage(__VA_OPT__("" __VA_ARGS__)));     \
    } while (0)

#define MVAssert(condition, ...)                                                  \
    do {                                                                          \
        if (!(condition)) [[unlikely]]                                            \
            MVRaiseAssertion(#condition, __PRETTY_FUNCTION__, __FILE__, __LINE__, \
                             MVAssertionMessage(__VA_OPT__("" __VA_ARGS__)));     \
    } while (0)

// The whole body of a method that a subclass must override.
#define MVMethodNotImplemented() MVRaiseMethodNotImplemented(__PRETTY_FUNCTION__, __FILE__, __LINE__)
