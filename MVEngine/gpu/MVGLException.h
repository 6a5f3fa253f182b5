#pragma once

#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "platform/foundation/Error.h"

// The names under which the GPU core raises its failures.
inline constexpr const char* kMVGLOpenGLRuntimeErrorException = "OpenGL Runtime Error Exception";
inline constexpr const char* kMVGLShaderCompilationFailedException = "Shader Compilation Failed Exception";
inline constexpr const char* kMVGLProgramLinkFailedException = "Program Link Failed Exception";
inline constexpr const char* kMVGLTextureCreationFailedException = "Texture Creation Failed Exception";
inline constexpr const char* kMVGLTextureBufferLockingFailedException = "Texture Buffer Locking Failed Exception";
inline constexpr const char* kMVGLArrayBufferMappingFailedException = "Array Buffer Mapping Failed Exception";
inline constexpr const char* kMVGLArrayBufferDisallowsStaticBufferUpdateException =
    "Array Buffer Disallows Static Buffer Update Exception";
inline constexpr const char* kMVGLFboInvalidAttachmentException = "Fbo Invalid Attachment Exception";
inline constexpr const char* kMVGLFboCreationFailedException = "Fbo Creation Failed Exception";
inline constexpr const char* kMVGLGPUQueueContextCreationFailedException =
    "GPU Queue Context Creation Failed Exception";

// A failure of GL object creation or of a GL call. The GPU queue catches exactly this class around
// the blocks it runs and reports it as an error; every other exception passes through it.
// The raising operations log the reason at ERROR level and then throw.
class MVGLException : public MVException {
public:
    MVGLException(std::string name, std::string reason) : MVException(std::move(name), std::move(reason)) {}

    [[noreturn]] static void raise(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // "OpenGL Runtime Error Exception" with the reason "[OpenGL Error <codes>] <message>", the codes
    // in decimal joined by ", ".
    [[noreturn]] static void raiseWithGLError(unsigned error, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    [[noreturn]] static void raiseWithGLErrors(const std::vector<unsigned>& errors, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    [[noreturn]] static void raiseWithGLErrorsArgs(const std::vector<unsigned>& errors, const char* format,
                                                   va_list arguments) __attribute__((format(printf, 2, 0)));
};

// Reads the GL error flag of the calling thread's context until it is clear and raises
// "OpenGL Runtime Error Exception" with every code read, in order, when there was any. Errors of
// earlier unchecked calls are reported here too.
void MVGLCheck(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "<prefix>.MVKit.MVGLExceptionErrorDomain".
const std::string& MVGLExceptionErrorDomain();
inline constexpr const char* kMVGLExceptionNameKey = "Exception Name";
inline constexpr const char* kMVGLExceptionReasonKey = "Exception Reason";

// The error of a caught GL exception: code 0 and the exception's name and reason.
pf::Error mv_errorWithMVGLException(const MVException& exception);
