/*
 * Turns GPU failures into logged, thrown `MVGLException` objects and converts caught ones into
 * platform errors. The raising functions format their text first and then go through
 * `logAndThrow`, so a failure is logged once, just before it is thrown. Those that carry GL codes
 * share `glErrorReason` for the bracketed prefix; `MVGLCheck` collects its codes from the current
 * context, while the others are given theirs.
 */
#include "MVEngine/gpu/MVGLException.h"

#include <cstdarg>

#include "MVEngine/gpu/MVGL.h"
#include "MVKit/MVKitConfiguration.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/Value.h"

namespace {

// The reason is logged before it is moved into the exception, and it goes through `%s`, so a
// percent sign in the finished text is not read as a format.
[[noreturn]] void logAndThrow(const char* name, std::string reason) {
    MVLogError("%s: %s", name, reason.c_str());
    throw MVGLException(name, std::move(reason));
}

std::string glErrorReason(const std::vector<unsigned>& errors, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));

// Codes {1280, 1282} with the text "Upload failed" give "[OpenGL Error 1280, 1282] Upload failed".
std::string glErrorReason(const std::vector<unsigned>& errors, const char* format, va_list arguments) {
    std::string codes;
    for (unsigned error : errors) {
        if (!codes.empty()) codes += ", ";
        codes += std::to_string(error);
    }
    // The codes are joined before the caller's text is formatted, so that a code can never be
    // read as part of a format.
    return "[OpenGL Error " + codes + "] " + MVStringWithFormatArguments(format, arguments);
}

}  // namespace

void MVGLException::raise(const char* name, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string reason = MVStringWithFormatArguments(format, arguments);
    // `va_end` has to come before `logAndThrow`, which never returns.
    va_end(arguments);
    logAndThrow(name, std::move(reason));
}

void MVGLException::raiseWithGLError(unsigned error, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string reason = glErrorReason({error}, format, arguments);
    va_end(arguments);
    logAndThrow(kMVGLOpenGLRuntimeErrorException, std::move(reason));
}

void MVGLException::raiseWithGLErrors(const std::vector<unsigned>& errors, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string reason = glErrorReason(errors, format, arguments);
    va_end(arguments);
    logAndThrow(kMVGLOpenGLRuntimeErrorException, std::move(reason));
}

// Takes an argument list that the caller has already started, so a variadic wrapper can pass its
// own on; the list is neither started nor ended here.
void MVGLException::raiseWithGLErrorsArgs(const std::vector<unsigned>& errors, const char* format, va_list arguments) {
    logAndThrow(kMVGLOpenGLRuntimeErrorException, glErrorReason(errors, format, arguments));
}

void MVGLCheck(const char* format, ...) {
    std::vector<unsigned> errors;
    // The bound keeps the loop finite should an implementation never clear its flag.
    for (GLenum error = glGetError(); error != GL_NO_ERROR && errors.size() < 64; error = glGetError())
        errors.push_back(error);
    // The usual case leaves before the arguments are touched, so the message is formatted only
    // after a failure.
    if (errors.empty()) return;
    va_list arguments;
    va_start(arguments, format);
    std::string reason = glErrorReason(errors, format, arguments);
    va_end(arguments);
    logAndThrow(kMVGLOpenGLRuntimeErrorException, std::move(reason));
}

const std::string& MVGLExceptionErrorDomain() {
    // Built on the first call and kept, so the returned reference stays valid and later calls give
    // the same string.
    static const std::string domain = MVPrefixedIdentifier("MVKit.MVGLExceptionErrorDomain");
    return domain;
}

// Accepts the base class, but the domain is the GL one whatever exception is passed.
pf::Error mv_errorWithMVGLException(const MVException& exception) {
    pf::Dictionary userInfo{{kMVGLExceptionNameKey, exception.name()}, {kMVGLExceptionReasonKey, exception.reason()}};
    return pf::Error(MVGLExceptionErrorDomain(), 0, pf::Value(std::move(userInfo)));
}
