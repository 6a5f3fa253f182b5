#pragma once

#include <memory>
#include <optional>

#include "app/foundation/appearance/QVSplitScreenMode.h"
#include "platform/graphics/Size.h"
#include "platform/ui/views/Window.h"

// Classifying a window by the share of its screen's width it takes, and picking values from
// tables keyed by split-screen mode (pf::Dictionary with boxed QVSplitScreenMode keys). A table
// need not hold every mode: the entry of the nearest width ratio stands in.

// The application's key window (none before one is made key).
std::shared_ptr<pf::Window> qv_keyWindow();

// Window frame width over screen width; 0 without a screen or for a screen of no size.
double qv_screenWidthRatio(const pf::Window& window);
QVSplitScreenMode qv_splitScreenMode(const pf::Window& window);
bool qv_isInSplitScreenMode(const pf::Window& window);
bool qv_isInFullScreenMode(const pf::Window& window);

// The table's value for the window's mode, by nearest ratio. The table must not be empty.
pf::Value qv_objectForSplitScreenMode(const pf::Window& window, const pf::Dictionary& modeToObject);
double qv_floatForSplitScreenMode(const pf::Window& window, const pf::Dictionary& modeToObject);
pf::Size qv_sizeForSplitScreenMode(const pf::Window& window, const pf::Dictionary& modeToObject);
// The same for a mode given directly (the key window's mode when the caller has no window).
pf::Value qv_objectForSplitScreenMode(QVSplitScreenMode mode, const pf::Dictionary& modeToObject);

// The key equal to the mode, else the key of nearest width ratio; none for an empty table. Every
// key must be a boxed QVSplitScreenMode.
std::optional<QVSplitScreenMode> qv_keyWithWidthRatioClosestToMode(const pf::Dictionary& table,
                                                                   std::optional<QVSplitScreenMode> mode);
pf::Value qv_objectForKeyWithWidthRatioClosestToMode(const pf::Dictionary& table,
                                                     std::optional<QVSplitScreenMode> mode);
