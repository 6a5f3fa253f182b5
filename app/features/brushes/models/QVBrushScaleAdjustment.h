#pragma once

#include "app/features/brushes/models/QVBrushParameterAdjustment.h"

class QVBrushParameterAdjustModel;

// The size slider of a brush: scale linear between minScale and maxScale (clamped between them,
// in either order) and spacing linear between the spacings given for the two ends (not clamped).
class QVBrushScaleAdjustment : public QVBrushParameterAdjustment {
public:
    pf::Result<std::shared_ptr<pf::Model>> applyToModel(const pf::Model& model, double fraction,
                                                       const QVBrushParameterAdjustBaseModel& adjustModel) const override;
    // (1 − f) × brushSpacingForMinScale + f × brushSpacingForMaxScale.
    static double adjustedSpacingForModel(const QVBrushParameterAdjustModel& adjustModel, double fraction);
};
