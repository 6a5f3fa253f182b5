/*
 * Holds the numbers behind a regular brush's sliders and names its kind, which fixes the "type"
 * written to JSON. The adjustments read these values from the model they are handed, since the
 * class's table is shared. Edge-avoiding models build on this class and its table.
 */
#pragma once

#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"

// The adjust model of a regular brush: the size slider moves scale and spacing together, the flow
// slider follows a power curve.
class QVBrushParameterAdjustModel : public QVBrushParameterAdjustBaseModel {
    PF_CLASS(QVBrushParameterAdjustModel, QVBrushParameterAdjustBaseModel)
public:
    // The scale and spacing ends default to 0, which leaves an empty range until they are given;
    // flow has a usable range from the start, 0.01 to 1.
    PF_READONLY_PROPERTY(double, minScale, MinScale, 0.0)
    PF_READONLY_PROPERTY(double, maxScale, MaxScale, 0.0)
    PF_READONLY_PROPERTY(double, brushSpacingForMinScale, BrushSpacingForMinScale, 0.0)
    PF_READONLY_PROPERTY(double, brushSpacingForMaxScale, BrushSpacingForMaxScale, 0.0)
    PF_READONLY_PROPERTY(double, minFlow, MinFlow, 0.01)
    PF_READONLY_PROPERTY(double, maxFlow, MaxFlow, 1.0)
    PF_READONLY_PROPERTY(double, flowExponent, FlowExponent, 4.0)

    QVBrushParameterAdjustModelType type() const override {
        return QVBrushParameterAdjustModelType(QVBrushParameterAdjustModelTypeRegular);
    }
    const QVBrushParameterAdjustments& adjustments() const override;
    static const MVKeySet& serializableKeyPaths() {
        static const MVKeySet keys = [] {
            // Extends a copy, so the base class's list stays unchanged.
            MVKeySet k = QVBrushParameterAdjustBaseModel::serializableKeyPaths();
            k.insert(k.end(), {"minScale", "maxScale", "brushSpacingForMinScale", "brushSpacingForMaxScale", "minFlow", "maxFlow", "flowExponent"});
            return k;
        }();
        return keys;
    }
    // The static list is not virtual; this override makes a call through the base class reach it.
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
};
