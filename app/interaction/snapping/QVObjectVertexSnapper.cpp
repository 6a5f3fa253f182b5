/*
 * Builds one compound of edge modules per vertex and runs a dragged object's vertices through
 * them. Each Active translation step starts from a fresh copy, while the modules keep their snap
 * state between steps until resetState() clears it. The modules' reports reach the snapper as
 * their delegate, and the base class passes them on.
 */
#include "app/interaction/snapping/QVObjectVertexSnapper.h"

#include "app/interaction/events/QVObjectTranslationEvent.h"

std::shared_ptr<QVObjectVertexSnapper> QVObjectVertexSnapper::withPolyLine(const std::vector<pf::Point>& polyline,
                                                                           double snapDistance, double releaseDistance,
                                                                           double maximumSnapZoneEnterStepSize,
                                                                           std::size_t numberOfSnappableVertices) {
    MVParameterAssert(polyline.size() > 1, "polyline.size() > 1");
    MVParameterAssert(snapDistance > 0, "snapDistance > 0");
    MVParameterAssert(releaseDistance > 0, "releaseDistance > 0");
    MVParameterAssert(maximumSnapZoneEnterStepSize > 0, "maximumSnapZoneEnterStepSize > 0");
    MVParameterAssert(numberOfSnappableVertices > 0, "numberOfSnappableVertices > 0");
    auto snapper = std::make_shared<QVObjectVertexSnapper>();
    for (std::size_t vertex = 0; vertex < numberOfSnappableVertices; ++vertex) {
        QVCompoundSnapModule::SnapModules edges;
        // The polyline is taken as open: three points give two edges, and a closed outline has to
        // repeat its first point at the end.
        for (std::size_t j = 0; j + 1 < polyline.size(); ++j)
            edges.push_back(QVPointToLineSnapModule::withEdgeFromPoint(polyline[j], polyline[j + 1], snapDistance,
                                                                      releaseDistance, maximumSnapZoneEnterStepSize));
        auto compound = QVCompoundPointToLineSnapModule::withSnapModules(edges);
        // The snapper owns the compound and the compound refers back to it only weakly, so the two
        // don't keep each other alive.
        compound->setDelegate(snapper);
        snapper->snapModules_.push_back(std::move(compound));
    }
    return snapper;
}

std::shared_ptr<pf::Object> QVObjectVertexSnapper::snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                                          const pf::Value& inputData) {
    if (!qv_activeSnapEvent<QVObjectTranslationEvent>(inputData)) return object;
    std::shared_ptr<pf::Object> result;
    auto copy = qv_snappableCopyForSnapper(object, result);
    MVParameterAssert(copy->snappableVertices().size() == snapModules_.size(),
                      "numberOfSnappableVertices == self.snapModules.count");
    for (std::size_t i = 0; i < snapModules_.size(); ++i) {
        // Read anew in each round, because an earlier pull has moved the whole copy: if vertex 0
        // was pulled by (2, 0), vertex 1 is judged 2 further along x.
        const pf::Point vertex = copy->snappableVertices()[i];
        const pf::Point snapped = QVSnapPointFromValue(snapModules_[i]->valueForValue(QVSnapValueWithPoint(vertex)));
        if (snapped.x != vertex.x || snapped.y != vertex.y) copy->translate(snapped - vertex);
    }
    return result;
}

void QVObjectVertexSnapper::resetState() {
    for (const auto& module : snapModules_) module->resetState();
}
