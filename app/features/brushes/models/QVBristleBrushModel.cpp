/*
 * Carries a bristle brush's shape, along with its bristles and thickness, between model and brush,
 * each step running the general brush model's part first. Validation must precede applying, which
 * casts the brush without a check.
 */
#include "app/features/brushes/models/QVBristleBrushModel.h"

#include "MVEngine/painting/brushes/MVBristleBrush.h"
#include "MVKit/MVAssert.h"

void QVBristleBrushModel::describe(pf::ClassDescription<QVBristleBrushModel>& d) {
    d.jsonTransformer("shape", shapeJSONTransformer());
}

MVTransformers::Transformer QVBristleBrushModel::shapeJSONTransformer() {
    return qv_optionalEnumJSONTransformer<QVBristleBrushShape>();
}

const QVBrushPropertyMap& QVBristleBrushModel::brushPropertyMap() {
    // Built once, on the first call, from the general brush's map plus the two bristle keys.
    static const QVBrushPropertyMap map =
        qv_brushPropertyMapAdding(QVBrushModel::brushPropertyMap(), {"bristles", "thickness"});
    return map;
}

// A model without a shape passes for a brush of another class, as far as this check goes.
pf::Status QVBristleBrushModel::validateForBrush(const MVBrush& brush) const {
    if (auto status = QVBrushModel::validateForBrush(brush); !status) return status;
    if (shape()) {
        if (!shape()->name()) return refusedValueError("shape", "no such bristle shape");
        if (!dynamic_cast<const MVBristleBrush*>(&brush))
            return refusedValueError("shape", "a " + brush.className() + " has no bristle shape");
    }
    return {};
}

void QVBristleBrushModel::applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const {
    QVBrushModel::applyOwnValuesToBrush(brush, tips);
    // The static cast relies on validateForBrush having refused a shape for other brushes.
    if (shape()) static_cast<MVBristleBrush&>(brush).setShape(static_cast<unsigned>(shape()->value()));
}

void QVBristleBrushModel::setupModelWithBrush(const MVBrush& brush) {
    QVBrushModel::setupModelWithBrush(brush);
    MVAssert(isKindOfClass(QVBristleBrushModel::staticClass()), "The model is a %s", className().c_str());
    const auto* bristle = dynamic_cast<const MVBristleBrush*>(&brush);
    MVAssert(bristle, "The brush is a %s, not a bristle brush", brush.className().c_str());
    setShape(QVBristleBrushShape(bristle->shape()));
}
