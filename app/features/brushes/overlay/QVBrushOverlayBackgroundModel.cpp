/*
 * Takes another background's polygon list as a whole rather than merging polygon by polygon, so
 * corners and colours of two lists never mix.
 */
#include "app/features/brushes/overlay/QVBrushOverlayBackgroundModel.h"

void QVBrushOverlayBackgroundModel::mergePolygonModelsFromModel(const QVBrushOverlayBackgroundModel& model) {
    if (!model.polygonModels().empty()) setPolygonModels(model.polygonModels());
}
