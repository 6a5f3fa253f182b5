/*
 * Adds the round mode and the hardness to the base brush model. Hardness is entered in the
 * property map, while the mode is validated, applied and read back by the overrides here, each
 * running its base version first.
 */
#include "app/features/brushes/models/QVRoundBrushModel.h"

#include "MVEngine/painting/MVRoundBrush.h"
#include "MVKit/MVAssert.h"

void QVRoundBrushModel::describe(pf::ClassDescription<QVRoundBrushModel>& d) {
    d.jsonTransformer("mode", modeJSONTransformer());
}

MVTransformers::Transformer QVRoundBrushModel::modeJSONTransformer() {
    return qv_optionalEnumJSONTransformer<QVRoundBrushMode>();
}

const QVBrushPropertyMap& QVRoundBrushModel::brushPropertyMap() {
    static const QVBrushPropertyMap map = qv_brushPropertyMapAdding(QVBrushModel::brushPropertyMap(), {"hardness"});
    return map;
}

pf::Status QVRoundBrushModel::validateForBrush(const MVBrush& brush) const {
    if (auto status = QVBrushModel::validateForBrush(brush); !status) return status;
    // Without a mode this class puts no condition on the brush, and applying leaves the brush's
    // mode alone.
    if (mode()) {
        if (!mode()->name()) return refusedValueError("mode", "no such round brush mode");
        if (!dynamic_cast<const MVRoundBrush*>(&brush))
            return refusedValueError("mode", "a " + brush.className() + " has no round brush mode");
    }
    return {};
}

void QVRoundBrushModel::applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const {
    QVBrushModel::applyOwnValuesToBrush(brush, tips);
    // The cast is unchecked and relies on validateForBrush having found an MVRoundBrush whenever a
    // mode is present.
    if (mode()) static_cast<MVRoundBrush&>(brush).setMode(static_cast<unsigned>(mode()->value()));
}

void QVRoundBrushModel::setupModelWithBrush(const MVBrush& brush) {
    QVBrushModel::setupModelWithBrush(brush);
    MVAssert(isKindOfClass(QVRoundBrushModel::staticClass()), "The model is a %s", className().c_str());
    const auto* round = dynamic_cast<const MVRoundBrush*>(&brush);
    MVAssert(round, "The brush is a %s, not a round brush", brush.className().c_str());
    // The number is wrapped as the brush gives it; the test for a known name belongs to
    // validateForBrush.
    setMode(QVRoundBrushMode(round->mode()));
}
