/*
 * Handles the set of tip names of a multi-texture brush model. validateForBrush establishes that
 * the brush takes several tips and that at least one is named; the unchecked casts in
 * loadTipsForBrush and applyOwnValuesToBrush depend on that. Loading is kept apart from applying,
 * so a tip that cannot be loaded is reported before the setters here touch the brush.
 */
#include "app/features/brushes/models/QVMultiTextureBrushModel.h"

#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "MVKit/MVAssert.h"

pf::Status QVMultiTextureBrushModel::validateForBrush(const MVBrush& brush) const {
    if (auto status = QVTextureBrushModel::validateForBrush(brush); !status) return status;
    if (!tipNames()) return {};
    if (tipNames()->empty()) return refusedValueError("tipNames", "no tip is named");
    if (!dynamic_cast<const MVMultiTextureBrush*>(&brush))
        return refusedValueError("tipNames", "a " + brush.className() + " takes no set of tips");
    return {};
}

pf::Result<QVBrushTips> QVMultiTextureBrushModel::loadTipsForBrush(const MVBrush& brush) const {
    auto tips = QVTextureBrushModel::loadTipsForBrush(brush);
    if (!tips || !tipNames()) return tips;
    // With equal names the base's result is returned and no texture is made. Order counts: {"a",
    // "b"} against {"b", "a"} loads both again.
    if (static_cast<const MVMultiTextureBrush&>(brush).tipNames() == *tipNames()) return tips;
    auto textures = loadTexturesForTipNames(*tipNames());
    if (!textures) return refusedValueError("tipNames", textures.error().localizedDescription());
    return QVBrushTips{true, std::move(textures).value()};
}

void QVMultiTextureBrushModel::applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const {
    QVTextureBrushModel::applyOwnValuesToBrush(brush, tips);
    // loadTipsForBrush sets replace here only after finding tipNames present, which the
    // dereference below needs.
    if (!tips.replace) return;
    auto& multi = static_cast<MVMultiTextureBrush&>(brush);
    multi.setTextures(tips.textures);
    multi.setTipNames(*tipNames());
}

void QVMultiTextureBrushModel::setupModelWithBrush(const MVBrush& brush) {
    QVTextureBrushModel::setupModelWithBrush(brush);
    MVAssert(isKindOfClass(QVMultiTextureBrushModel::staticClass()), "The model is a %s", className().c_str());
    const auto* multi = dynamic_cast<const MVMultiTextureBrush*>(&brush);
    MVAssert(multi, "The brush is a %s, not a multi-texture brush", brush.className().c_str());
    setTipNames(multi->tipNames());
}

pf::Status QVMultiTextureBrushModel::validateResources() const {
    if (auto status = QVTextureBrushModel::validateResources(); !status) return status;
    // An absent list passes, and so does an empty one, as there is no image to look for;
    // validateForBrush is what refuses the empty list.
    if (!tipNames()) return {};
    return validateTipImages("tipNames", *tipNames());
}
