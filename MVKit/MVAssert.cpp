/*
 * Turns a failed check into one line of text, logs it at error level and throws it as an
 * exception. The assertion macros supply the condition's text and its source position, and two of
 * the raisers share one text builder. Each raiser logs before it throws, since nothing after the
 * throw runs.
 */
#include "MVKit/MVAssert.h"

#include <cstdarg>

namespace {

void logFailure(const std::string& text, const char* file, int line) {
    // The text is an argument of "%s" and not the format itself, so a percent sign in a condition
    // such as a % b == 0 is printed unchanged.
    MVLogger::sharedLogger().logAtLevel(MVLogLevelError, file, line, "%s", text.c_str());
}

std::string failureText(const char* title, const char* condition, const char* function, const char* file, int line,
                        const std::string& message) {
    // With an empty message the text still ends in a full stop and a space.
    return MVStringWithFormat("%s: %s in %s on line %s:%d. %s", title, condition, function, file, line,
                              message.c_str());
}

}  // namespace

std::string MVAssertionMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string message = MVStringWithFormatArguments(format, arguments);
    va_end(arguments);
    return message;
}

void MVRaiseParameterAssertion(const char* condition, const char* function, const char* file, int line,
                               const std::string& message) {
    std::string text = failureText("Parameter assertion failure", condition, function, file, line, message);
    logFailure(text, file, line);
    throw MVInvalidArgumentException(std::move(text));
}

void MVRaiseAssertion(const char* condition, const char* function, const char* file, int line,
                      const std::string& message) {
    std::string text = failureText("Assertion failure", condition, function, file, line, message);
    logFailure(text, file, line);
    throw MVInternalInconsistencyException(std::move(text));
}

void MVRaiseMethodNotImplemented(const char* function, const char* file, int line) {
    std::string text =
        MVStringWithFormat("%s is an abstract method and should be implemented in a subclass.", function);
    logFailure(text, file, line);
    throw MVInternalInconsistencyException(std::move(text));
}
