/*
 * Measures a window against its screen, turns the ratio into a split-screen mode, and uses the
 * mode to pick a value from a table that may lack it. The window-based readers work out the mode
 * afresh on every call, then share one key search with the reader that is given a mode. The search
 * yields a key, which is boxed again to fetch the value, so a lookup relies on equal modes boxing
 * to equal values.
 */
#include "app/foundation/appearance/QVSplitScreen.h"

#include <cmath>
#include <limits>

#include "MVKit/MVAssert.h"

std::shared_ptr<pf::Window> qv_keyWindow() {
    return pf::Window::keyWindow();
}

double qv_screenWidthRatio(const pf::Window& window) {
    const auto& screen = window.screen();
    if (!screen) return 0;
    const pf::Size size = screen->boundsSize();
    // A zero or NaN size has no usable ratio, so it reads as 0, which the mode table maps to the
    // undefined mode.
    if (std::isnan(size.width) || std::isnan(size.height) || (size.width == 0 && size.height == 0)) return 0;
    if (size.width == 0) return 0;
    return window.frame().size.width / size.width;
}

QVSplitScreenMode qv_splitScreenMode(const pf::Window& window) {
    return QVSplitScreenMode::modeMatchingWindowWidthToScreenWidthRatio(qv_screenWidthRatio(window));
}

bool qv_isInSplitScreenMode(const pf::Window& window) {
    const auto mode = qv_splitScreenMode(window).value();
    // Undefined is ruled out as well, so a window without a screen is neither in split-screen nor
    // in full-screen mode.
    return mode != QVSplitScreenModeFullScreen && mode != QVSplitScreenModeUndefined;
}

bool qv_isInFullScreenMode(const pf::Window& window) {
    return qv_splitScreenMode(window).value() == QVSplitScreenModeFullScreen;
}

pf::Value qv_objectForSplitScreenMode(QVSplitScreenMode mode, const pf::Dictionary& modeToObject) {
    MVParameterAssert(modeToObject.size() > 0, "Dictioanry must not be nil or empty");
    return qv_objectForKeyWithWidthRatioClosestToMode(modeToObject, mode);
}

pf::Value qv_objectForSplitScreenMode(const pf::Window& window, const pf::Dictionary& modeToObject) {
    MVParameterAssert(modeToObject.size() > 0, "Dictioanry must not be nil or empty");
    return qv_objectForKeyWithWidthRatioClosestToMode(modeToObject, qv_splitScreenMode(window));
}

double qv_floatForSplitScreenMode(const pf::Window& window, const pf::Dictionary& modeToObject) {
    return qv_objectForSplitScreenMode(window, modeToObject).doubleValue();
}

pf::Size qv_sizeForSplitScreenMode(const pf::Window& window, const pf::Dictionary& modeToObject) {
    return qv_objectForSplitScreenMode(window, modeToObject).structValue<pf::Size>().value_or(pf::Size{});
}

std::optional<QVSplitScreenMode> qv_keyWithWidthRatioClosestToMode(const pf::Dictionary& table,
                                                                   std::optional<QVSplitScreenMode> mode) {
    MVParameterAssert(mode.has_value());
    const double ratio = mode->windowWidthToScreenWidthRatio();
    double best = std::numeric_limits<double>::infinity();
    std::optional<QVSplitScreenMode> bestKey;
    for (const auto& [key, value] : table) {
        auto keyMode = key.structValue<QVSplitScreenMode>();
        MVParameterAssert(keyMode.has_value(), "Dictionary keys are expected to be of kind %s, found %s",
                          "QVSplitScreenMode", key.description().c_str());
        if (*keyMode == *mode) return keyMode;
        const double distance = std::fabs(ratio - keyMode->windowWidthToScreenWidthRatio());
        // The strict comparison keeps the first of two equally near keys, so a tie follows the
        // table's iteration order. For a mode of ratio 0.5 and keys of 0.4 and 0.7, the distances
        // are about 0.1 and 0.2, and the 0.4 key wins.
        if (distance < best) {
            best = distance;
            bestKey = keyMode;
        }
    }
    return bestKey;
}

pf::Value qv_objectForKeyWithWidthRatioClosestToMode(const pf::Dictionary& table,
                                                     std::optional<QVSplitScreenMode> mode) {
    auto key = qv_keyWithWidthRatioClosestToMode(table, mode);
    return key ? table.get(qv_boxed(*key)) : pf::Value();
}
