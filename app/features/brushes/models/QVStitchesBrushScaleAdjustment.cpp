/*
 * Moves a stitches brush model to a position of the size slider. The regular scale adjustment
 * produces a model first, then the stitch length and spacing for the same fraction are laid over
 * that result. The model passed in is only read.
 */
#include "app/features/brushes/models/QVStitchesBrushScaleAdjustment.h"

#include "MVKit/MVAssert.h"
#include "app/features/brushes/models/QVStitchesBrushParameterAdjustModel.h"

// With 2 at the minimum and 10 at the maximum, fraction 0.25 gives 0.75 * 2 + 0.25 * 10 = 4. The
// fraction is not clamped here, so one outside 0 to 1 goes beyond the end values.
double QVStitchesBrushScaleAdjustment::adjustedStitchLengthForModel(
    const QVStitchesBrushParameterAdjustModel& adjustModel, double fraction) {
    return (1 - fraction) * adjustModel.brushStitchLengthForMinScale() +
           fraction * adjustModel.brushStitchLengthForMaxScale();
}

double QVStitchesBrushScaleAdjustment::adjustedStitchSpacingForModel(
    const QVStitchesBrushParameterAdjustModel& adjustModel, double fraction) {
    return (1 - fraction) * adjustModel.brushStitchSpacingForMinScale() +
           fraction * adjustModel.brushStitchSpacingForMaxScale();
}

pf::Result<std::shared_ptr<pf::Model>> QVStitchesBrushScaleAdjustment::applyToModel(
    const pf::Model& model, double fraction, const QVBrushParameterAdjustBaseModel& adjustModel) const {
    const auto* stitches = dynamic_cast<const QVStitchesBrushParameterAdjustModel*>(&adjustModel);
    MVAssert(stitches, "A stitches brush is adjusted by a QVStitchesBrushParameterAdjustModel");
    // The model is tested by its properties, not its class, so another class with both properties
    // is accepted.
    MVAssert(model.objectClass().property("stitchLength") && model.objectClass().property("stitchSpacing"),
             "A %s is no stitches brush model", model.objectClass().name().c_str());
    auto scaled = QVBrushScaleAdjustment().applyToModel(model, fraction, adjustModel);
    if (!scaled) return scaled;
    // Starts from the scaled model; starting from the original would lose the scale adjustment.
    return qv_brushModelWithValues(**scaled,
                                   pf::Dictionary{
                                       {pf::Value("stitchLength"), pf::Value(adjustedStitchLengthForModel(*stitches, fraction))},
                                       {pf::Value("stitchSpacing"), pf::Value(adjustedStitchSpacingForModel(*stitches, fraction))},
                                   });
}
