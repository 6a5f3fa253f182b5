/*
 * Sets a brush's scale and spacing together from one slider fraction, so that the spacing follows
 * the size. Both numbers are worked out first and then go in one dictionary to
 * qv_brushModelWithValues, which the power curve adjustment uses as well.
 */
#include "app/features/brushes/models/QVBrushScaleAdjustment.h"

#include "MVKit/MVAssert.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/features/brushes/models/QVBrushParameterAdjustModel.h"

// The replacements go into a local dictionary of the model's values, and the new model is built
// from that. Keys not in `values` keep the old model's value.
pf::Result<std::shared_ptr<pf::Model>> qv_brushModelWithValues(const pf::Model& model, const pf::Dictionary& values) {
    pf::Dictionary dictionary = model.dictionaryValue();
    for (const auto& [key, value] : values) dictionary.set(key, value);
    // The object's own class is passed on, so a round brush model comes back as a round brush
    // model and not as its base.
    return pf::Model::withDictionary(model.objectClass(), dictionary);
}

double QVBrushScaleAdjustment::adjustedSpacingForModel(const QVBrushParameterAdjustModel& adjustModel,
                                                       double fraction) {
    // Spacings 0.1 and 0.5 with the fraction 0.25 give 0.075 + 0.125 = 0.2; the fraction 1.5 goes
    // past the end to 0.7.
    return (1 - fraction) * adjustModel.brushSpacingForMinScale() + fraction * adjustModel.brushSpacingForMaxScale();
}

pf::Result<std::shared_ptr<pf::Model>> QVBrushScaleAdjustment::applyToModel(
    const pf::Model& model, double fraction, const QVBrushParameterAdjustBaseModel& adjustModel) const {
    // The two spacings are read through QVBrushParameterAdjustModel, so the base type is not
    // enough; the cast gives null for an adjust model of another class.
    const auto* ranges = dynamic_cast<const QVBrushParameterAdjustModel*>(&adjustModel);
    MVParameterAssert(ranges, "The size of a brush is adjusted by a QVBrushParameterAdjustModel");
    return qv_brushModelWithValues(model, pf::Dictionary{
                                              {pf::Value("scale"), pf::Value(qv_valueForFractionInRange(adjustModel, fraction, "scale"))},
                                              {pf::Value("spacing"), pf::Value(adjustedSpacingForModel(*ranges, fraction))},
                                          });
}
