/*
 * Converts between width ratios and split-screen modes through one table that is built on first
 * use. Going from ratio to mode takes the nearest key; going back scans the entries for the mode,
 * so each mode must appear exactly once for the two directions to agree.
 */
#include "app/foundation/appearance/QVSplitScreenMode.h"

#include "app/foundation/utilities/QVClosestKey.h"

namespace {

// Width ratio to mode, one table for both directions.
const pf::Dictionary& ratioTable() {
    static const pf::Dictionary table{
        {pf::Value(1), qv_boxed(QVSplitScreenMode(QVSplitScreenModeFullScreen))},
        {pf::Value(0.6), qv_boxed(QVSplitScreenMode(QVSplitScreenModePortrait60Percent))},
        {pf::Value(0.4), qv_boxed(QVSplitScreenMode(QVSplitScreenModePortrait40Percent))},
        {pf::Value(0.7), qv_boxed(QVSplitScreenMode(QVSplitScreenModeLandscape70Percent))},
        {pf::Value(0.5), qv_boxed(QVSplitScreenMode(QVSplitScreenModeLandscape50Percent))},
        {pf::Value(0.3), qv_boxed(QVSplitScreenMode(QVSplitScreenModeLandscape30Percent))},
        {pf::Value(0), qv_boxed(QVSplitScreenMode(QVSplitScreenModeUndefined))},
    };
    return table;
}

}  // namespace

QVSplitScreenMode QVSplitScreenMode::modeMatchingWindowWidthToScreenWidthRatio(double ratio) {
    MVParameterAssert(ratio >= 0);
    // A ratio of 0.33 gives the 0.3 mode, while 0.1 lies nearer to 0 and gives Undefined. The
    // dereference relies on every table value being a boxed mode.
    return *qv_objectForKeyClosestToFloat(ratioTable(), ratio).structValue<QVSplitScreenMode>();
}

double QVSplitScreenMode::windowWidthToScreenWidthRatio() const {
    const pf::Value boxed = qv_boxed(*this);
    for (const auto& [ratio, mode] : ratioTable())
        if (mode == boxed) return ratio.doubleValue();
    MVParameterAssert(false, "No width ratio for %s", description().c_str());
    return 0;
}
