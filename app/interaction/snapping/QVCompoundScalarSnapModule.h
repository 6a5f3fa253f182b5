#pragma once

#include "app/interaction/snapping/QVCompoundSnapModule.h"
#include "app/interaction/snapping/QVScalarSnapModule.h"

// A chain of scalar modules whose zones do not overlap, so that at most one member is snapped
// at a time. Members i and j overlap when their centres are closer than the sum of their larger
// radii; zones that only touch are accepted.
class QVCompoundScalarSnapModule : public QVCompoundSnapModule {
    PF_CLASS(QVCompoundScalarSnapModule, QVCompoundSnapModule)
public:
    // An empty list, a member of another class or overlapping zones are parameter assertions.
    static std::shared_ptr<QVCompoundScalarSnapModule> withSnapModules(const SnapModules& snapModules);
    const pf::Class& requiredSnapModuleClass() const override { return QVScalarSnapModule::staticClass(); }
    static bool containsSnapModulesWithOverlappingZones(const SnapModules& snapModules);
};
