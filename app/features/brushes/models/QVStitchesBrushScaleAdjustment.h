#pragma once

#include "app/features/brushes/models/QVBrushScaleAdjustment.h"

class QVStitchesBrushParameterAdjustModel;

// The size slider of a stitches brush: scale and spacing as for any brush, and the stitch length
// and spacing linear between the values given for the two ends. The brush model must have the
// stitch properties "stitchLength" and "stitchSpacing" and the adjust model be a stitches one
// (assertions).
class QVStitchesBrushScaleAdjustment : public QVBrushParameterAdjustment {
public:
    pf::Result<std::shared_ptr<pf::Model>> applyToModel(const pf::Model& model, double fraction,
                                                       const QVBrushParameterAdjustBaseModel& adjustModel) const override;
    static double adjustedStitchLengthForModel(const QVStitchesBrushParameterAdjustModel& adjustModel, double fraction);
    static double adjustedStitchSpacingForModel(const QVStitchesBrushParameterAdjustModel& adjustModel, double fraction);
};
