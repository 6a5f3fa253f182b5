#pragma once

#include <optional>

#include "app/features/brushes/models/QVMultiTextureBrushModel.h"

// The stored description of a fading brush (QVFadingBrush): a multi-texture brush model with the
// dab at which the flow starts to fade, the dabs the fade lasts and the flow it ends at.
class QVFadingBrushModel : public QVMultiTextureBrushModel {
    PF_CLASS(QVFadingBrushModel, QVMultiTextureBrushModel)
public:
    PF_PROPERTY(std::optional<double>, fadeStart, FadeStart)
    PF_PROPERTY(std::optional<double>, fadeDuration, FadeDuration)
    PF_PROPERTY(std::optional<double>, targetFlow, TargetFlow)

    static const QVBrushPropertyMap& brushPropertyMap() {
        static const QVBrushPropertyMap map = qv_brushPropertyMapAdding(QVMultiTextureBrushModel::brushPropertyMap(),
                                                                         {"targetFlow", "fadeStart", "fadeDuration"});
        return map;
    }
    const QVBrushPropertyMap& propertyMap() const override { return brushPropertyMap(); }
};
