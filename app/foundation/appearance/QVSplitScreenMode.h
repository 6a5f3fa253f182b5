#pragma once

#include "MVKit/MVEnum.h"

// How much of the screen's width the application's window takes when it shares the screen.
// Every mode has one width ratio (window width over screen width); Undefined stands for a window
// too narrow to classify (or without a screen).
MV_ENUM_BEGIN(QVSplitScreenMode, QVSplitScreenModeFullScreen, QVSplitScreenModePortrait60Percent,
              QVSplitScreenModePortrait40Percent, QVSplitScreenModeLandscape70Percent,
              QVSplitScreenModeLandscape50Percent, QVSplitScreenModeLandscape30Percent, QVSplitScreenModeUndefined)
public:
// The mode whose width ratio is closest to `ratio` (which must not be negative).
static QVSplitScreenMode modeMatchingWindowWidthToScreenWidthRatio(double ratio);
double windowWidthToScreenWidthRatio() const;
MV_ENUM_END(QVSplitScreenMode)

inline pf::Value qv_boxed(QVSplitScreenMode mode) {
    return pf::Value::fromStruct(mode);
}
