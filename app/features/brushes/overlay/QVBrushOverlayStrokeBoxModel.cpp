/*
 * Gives the stroke box its text form and merges by overwriting: the other box's dimensions win
 * even when they are the default {1, 1}.
 */
#include "app/features/brushes/overlay/QVBrushOverlayStrokeBoxModel.h"

#include "MVKit/MVTransformers.h"

void QVBrushOverlayStrokeBoxModel::describe(pf::ClassDescription<QVBrushOverlayStrokeBoxModel>& d) {
    d.jsonTransformer("boxDimensions", MVTransformers::MVVector2Transformer());
}

void QVBrushOverlayStrokeBoxModel::mergeFromModel(const QVBrushOverlayStrokeBoxModel& model) {
    setBoxDimensions(model.boxDimensions());
}
