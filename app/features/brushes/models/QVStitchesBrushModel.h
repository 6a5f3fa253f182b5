#pragma once

#include <optional>

#include "app/features/brushes/models/QVRoundBrushModel.h"

// The stored description of a stitches brush (QVStitchesBrush): a round brush model with the
// length of each stitch and the gap between stitches, in dabs.
class QVStitchesBrushModel : public QVRoundBrushModel {
    PF_CLASS(QVStitchesBrushModel, QVRoundBrushModel)
public:
    PF_PROPERTY(std::optional<double>, stitchLength, StitchLength)
    PF_PROPERTY(std::optional<double>, stitchSpacing, StitchSpacing)

    static const QVBrushPropertyMap& brushPropertyMap() {
        static const QVBrushPropertyMap map =
            qv_brushPropertyMapAdding(QVRoundBrushModel::brushPropertyMap(), {"stitchLength", "stitchSpacing"});
        return map;
    }
    const QVBrushPropertyMap& propertyMap() const override { return brushPropertyMap(); }
};
