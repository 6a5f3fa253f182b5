#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/interaction/snapping/QVCompoundPointToLineSnapModule.h"
#include "app/interaction/snapping/QVObjectSnapperSupport.h"

// Snaps the vertices of a dragged object to the edges of a polyline: each vertex index has its own
// compound of one edge module per polyline edge, so each vertex has its own snap state. Only
// Active translation steps are snapped: the vertices are visited in order on a snappable copy,
// each moving the copy by its pull (a later vertex sees the moves of the earlier ones), and the
// copy is answered; every other step is answered with the object given.
class QVObjectVertexSnapper : public QVObjectModuleSnapper {
    PF_CLASS(QVObjectVertexSnapper, QVObjectModuleSnapper)
public:
    // A polyline of fewer than two points, distances that are not positive and no vertices are
    // parameter assertions, in that order.
    static std::shared_ptr<QVObjectVertexSnapper> withPolyLine(const std::vector<pf::Point>& polyline,
                                                               double snapDistance, double releaseDistance,
                                                               double maximumSnapZoneEnterStepSize,
                                                               std::size_t numberOfSnappableVertices);
    QVObjectVertexSnapper() = default;

    // An object with another number of vertices than the snapper has compounds is a parameter
    // assertion.
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value& inputData) override;
    void resetState() override;

    // One compound per vertex index, in vertex order.
    const std::vector<std::shared_ptr<QVCompoundPointToLineSnapModule>>& snapModules() const { return snapModules_; }

private:
    std::vector<std::shared_ptr<QVCompoundPointToLineSnapModule>> snapModules_;
};
