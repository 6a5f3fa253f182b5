#pragma once

#include <utility>
#include <vector>

#include "app/interaction/snapping/QVCompoundSnapModule.h"
#include "app/interaction/snapping/QVPointToLineSnapModule.h"

// A chain of point-to-line modules. The lines may cross: near a crossing each line snaps the
// point in turn, and the answer is the crossing point.
class QVCompoundPointToLineSnapModule : public QVCompoundSnapModule {
    PF_CLASS(QVCompoundPointToLineSnapModule, QVCompoundSnapModule)
public:
    // An empty list or a member of another class are parameter assertions.
    static std::shared_ptr<QVCompoundPointToLineSnapModule> withSnapModules(const SnapModules& snapModules);
    const pf::Class& requiredSnapModuleClass() const override { return QVPointToLineSnapModule::staticClass(); }
    // The (point, secondPoint) of each member, in the compound's order.
    std::vector<std::pair<pf::Point, pf::Point>> pointsOnLines() const;
};
