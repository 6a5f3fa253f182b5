/*
 * Builds a chain of point-to-line modules and reads back the two points that define each line.
 */
#include "app/interaction/snapping/QVCompoundPointToLineSnapModule.h"

std::shared_ptr<QVCompoundPointToLineSnapModule> QVCompoundPointToLineSnapModule::withSnapModules(
    const SnapModules& snapModules) {
    return makeCompound<QVCompoundPointToLineSnapModule>(snapModules);
}

// The cast result is used directly, which relies on requiredSnapModuleClass limiting the members
// to QVPointToLineSnapModule.
std::vector<std::pair<pf::Point, pf::Point>> QVCompoundPointToLineSnapModule::pointsOnLines() const {
    std::vector<std::pair<pf::Point, pf::Point>> points;
    points.reserve(numberOfModules());
    for (const auto& module : snapModules()) {
        auto line = std::dynamic_pointer_cast<QVPointToLineSnapModule>(module);
        points.emplace_back(line->point(), line->secondPoint());
    }
    return points;
}
