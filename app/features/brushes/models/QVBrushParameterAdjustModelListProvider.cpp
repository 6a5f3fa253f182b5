/*
 * Swaps the held models inside changeValue, so observers of the key are told.
 */
#include "app/features/brushes/models/QVBrushParameterAdjustModelListProvider.h"

void QVBrushParameterAdjustModelListProvider::setBrushParameterAdjustmentModels(pf::Value models) {
    changeValue("brushParameterAdjustmentModels", [&] { models_ = std::move(models); });
}
