/*
 * Builds a chain of point modules and compares each pair of members by centre distance and radii.
 */
#include "app/interaction/snapping/QVCompoundPointSnapModule.h"

#include <algorithm>

#include "MVKit/MVAssert.h"

std::shared_ptr<QVCompoundPointSnapModule> QVCompoundPointSnapModule::withSnapModules(const SnapModules& snapModules) {
    auto compound = makeCompound<QVCompoundPointSnapModule>(snapModules);
    MVParameterAssert(!containsSnapModulesWithOverlappingZones(snapModules),
                      "![self containsSnapModulesWithOverlappingZones:snapModules]");
    return compound;
}

// Each member must be a QVPointSnapModule, as the cast results are used directly. With larger
// radii of 12 and 15 the reach is 27: centres 30 apart pass, 25 apart overlap. An empty or
// single-member list has no pairs and gives false.
bool QVCompoundPointSnapModule::containsSnapModulesWithOverlappingZones(const SnapModules& snapModules) {
    for (std::size_t i = 0; i < snapModules.size(); ++i) {
        auto a = std::dynamic_pointer_cast<QVPointSnapModule>(snapModules[i]);
        for (std::size_t j = i + 1; j < snapModules.size(); ++j) {
            auto b = std::dynamic_pointer_cast<QVPointSnapModule>(snapModules[j]);
            const double reach = std::max(a->snapRadius(), a->releaseRadius()) +
                                 std::max(b->snapRadius(), b->releaseRadius());
            if (pf::distance(a->center(), b->center()) < reach) return true;
        }
    }
    return false;
}
