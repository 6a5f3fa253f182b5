/*
 * Builds a chain of scalar modules and compares each pair of members by centre distance and radii.
 */
#include "app/interaction/snapping/QVCompoundScalarSnapModule.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"

std::shared_ptr<QVCompoundScalarSnapModule> QVCompoundScalarSnapModule::withSnapModules(
    const SnapModules& snapModules) {
    auto compound = makeCompound<QVCompoundScalarSnapModule>(snapModules);
    MVParameterAssert(!containsSnapModulesWithOverlappingZones(snapModules),
                      "![self containsSnapModulesWithOverlappingZones:snapModules]");
    return compound;
}

bool QVCompoundScalarSnapModule::containsSnapModulesWithOverlappingZones(const SnapModules& snapModules) {
    for (std::size_t i = 0; i < snapModules.size(); ++i) {
        auto a = std::dynamic_pointer_cast<QVScalarSnapModule>(snapModules[i]);
        for (std::size_t j = i + 1; j < snapModules.size(); ++j) {
            auto b = std::dynamic_pointer_cast<QVScalarSnapModule>(snapModules[j]);
            const double reach = std::max(a->snapRadius(), a->releaseRadius()) +
                                 std::max(b->snapRadius(), b->releaseRadius());
            if (std::abs(a->center() - b->center()) < reach) return true;
        }
    }
    return false;
}
