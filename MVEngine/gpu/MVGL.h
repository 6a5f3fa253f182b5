#pragma once

// The OpenGL ES declarations of the GPU core: the core API of OpenGL ES 3 and the extension
// constants and function types of OpenGL ES 2. Code outside the GPU core does not include this.
#include <GLES3/gl32.h>
// The extension header needs the core declarations first.
#include <GLES2/gl2ext.h>

// The extension entry points that OpenGL ES 2 code paths call instead of the core functions of
// OpenGL ES 3. They are looked up once through EGL, on the first call of shared(), which fails an
// assertion when the GL implementation lacks one of them.
struct MVGLExtensionFunctions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES = nullptr;
    PFNGLMAPBUFFEROESPROC mapBufferOES = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBufferOES = nullptr;
    PFNGLMAPBUFFERRANGEEXTPROC mapBufferRangeEXT = nullptr;

    static const MVGLExtensionFunctions& shared();
};
