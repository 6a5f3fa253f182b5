#pragma once

#include "app/interaction/snapping/QVCompoundSnapModule.h"
#include "app/interaction/snapping/QVPointSnapModule.h"

// A chain of point modules whose zones do not overlap, so that at most one member is snapped
// at a time. Members i and j overlap when their centres are closer than the sum of their larger
// radii; zones that only touch are accepted.
class QVCompoundPointSnapModule : public QVCompoundSnapModule {
    PF_CLASS(QVCompoundPointSnapModule, QVCompoundSnapModule)
public:
    // An empty list, a member of another class or overlapping zones are parameter assertions.
    static std::shared_ptr<QVCompoundPointSnapModule> withSnapModules(const SnapModules& snapModules);
    const pf::Class& requiredSnapModuleClass() const override { return QVPointSnapModule::staticClass(); }
    static bool containsSnapModulesWithOverlappingZones(const SnapModules& snapModules);
};
