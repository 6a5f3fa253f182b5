#pragma once

namespace pf {

// Errors of the UI toolkit.
inline constexpr const char* UIErrorDomain = "pf.UI";

enum UIErrorCode : long {
    UIErrorGLUnavailable = 1,      // no GL context for drawing, or GL refused a resource
    UIErrorInvalidDrawable = 2,    // a GL layer's drawable that cannot be made or shown
    UIErrorRenderFailed = 3,       // a frame or snapshot that could not be drawn
    UIErrorWindowUnavailable = 4,  // no window system, or SDL could not open a window
    // The required constraints of a tree cannot all hold; the change that made them clash was
    // not made.
    UIErrorUnsatisfiableConstraints = 5,
};

}  // namespace pf
