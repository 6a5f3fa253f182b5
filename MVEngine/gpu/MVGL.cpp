/*
 * Resolves the OpenGL ES 2 extension entry points by name into one table shared by the whole
 * process.
 */
#include "MVEngine/gpu/MVGL.h"

#include "MVKit/MVAssert.h"
#include "platform/graphics/GLDisplay.h"

namespace {
template <class F>
F lookUp(const char* name) {
    auto function = reinterpret_cast<F>(pf::GLDisplay::procAddress(name));
    // The message carries the entry point's name, so a failure tells which one is absent.
    MVAssert(function, "The OpenGL ES implementation has no %s", name);
    return function;
}
}  // namespace

const MVGLExtensionFunctions& MVGLExtensionFunctions::shared() {
    // A function-local static is initialised once even when several threads arrive together; later
    // calls just return the filled table.
    static const MVGLExtensionFunctions functions = [] {
        MVGLExtensionFunctions f;
        f.genVertexArraysOES = lookUp<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
        f.bindVertexArrayOES = lookUp<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
        f.deleteVertexArraysOES = lookUp<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
        f.mapBufferOES = lookUp<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
        f.unmapBufferOES = lookUp<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
        f.mapBufferRangeEXT = lookUp<PFNGLMAPBUFFERRANGEEXTPROC>("glMapBufferRangeEXT");
        return f;
    }();
    return functions;
}
