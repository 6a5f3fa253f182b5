#pragma once

#include <optional>

#include "app/features/brushes/models/QVRoundBrushModel.h"

// The stored description of an edge-avoiding brush (MVEdgeAvoidingBrush): a round brush model
// with the tolerance "sigma" of the edges the dabs hold back at.
class QVEdgeAvoidingBrushModel : public QVRoundBrushModel {
    PF_CLASS(QVEdgeAvoidingBrushModel, QVRoundBrushModel)
public:
    PF_PROPERTY(std::optional<double>, sigma, Sigma)

    static const QVBrushPropertyMap& brushPropertyMap() {
        static const QVBrushPropertyMap map = qv_brushPropertyMapAdding(QVRoundBrushModel::brushPropertyMap(), {"sigma"});
        return map;
    }
    const QVBrushPropertyMap& propertyMap() const override { return brushPropertyMap(); }
};
