#pragma once

#include <memory>
#include <vector>

#include "app/features/brushes/overlay/QVBrushOverlayBackgroundPolygonModel.h"

// The background of the brush overlay: polygons filled in list order, later ones over earlier
// ones. JSON: {"polygonModels": [polygon, ...]}.
class QVBrushOverlayBackgroundModel : public pf::Model {
    PF_CLASS(QVBrushOverlayBackgroundModel, pf::Model)
public:
    PF_PROPERTY(std::vector<std::shared_ptr<QVBrushOverlayBackgroundPolygonModel>>, polygonModels, PolygonModels)

    // A model with polygons takes the other's polygons; an empty list leaves this one's.
    void mergePolygonModelsFromModel(const QVBrushOverlayBackgroundModel& model);
};
