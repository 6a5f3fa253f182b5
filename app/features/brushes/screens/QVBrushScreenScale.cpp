/*
 * Gives a pad screen its own brush size by rebuilding a brush model from its dictionary with a new
 * scale, so the other entries carry over.
 */
#include "app/features/brushes/screens/QVBrushScreenScale.h"

#include <algorithm>

#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVAssert.h"
#include "app/features/brushes/models/QVBrushModel.h"

pf::Result<std::shared_ptr<QVBrushModel>> qv_brushModelAdjustedToScreen(const std::shared_ptr<QVBrushModel>& model,
                                                                       double scaleFactor, bool padIdiom) {
    MVParameterAssert(model, "model");
    if (!padIdiom) return model;
    // A throw-away brush of the model knows the scale range.
    auto brush = qv_brushFromModel(model);
    if (!brush) return brush.error();
    const double scale = model->scale().value_or((*brush)->scale()) * scaleFactor;
    pf::Dictionary values = model->dictionaryValue();
    // The product is clamped, not the factor: with a range of 0.1 to 0.8, a scale of 0.5 times 1.8
    // gives 0.9 and is stored as 0.8.
    values.set(pf::Value("scale"), pf::Value(std::clamp(scale, (*brush)->minScale(), (*brush)->maxScale())));
    auto adjusted = pf::Model::withDictionary(model->objectClass(), values);
    if (!adjusted) return adjusted.error();
    return std::static_pointer_cast<QVBrushModel>(std::move(adjusted).value());
}
