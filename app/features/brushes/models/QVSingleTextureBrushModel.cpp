/*
 * Puts one named tip on a single-texture brush. validateForBrush establishes the brush's class,
 * loadTipsForBrush turns the name into a list of one texture, and applyOwnValuesToBrush sets
 * texture and name, relying on both earlier steps having succeeded. Without a name this class adds
 * nothing to the base's checks or tips.
 */
#include "app/features/brushes/models/QVSingleTextureBrushModel.h"

#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "MVKit/MVAssert.h"

pf::Status QVSingleTextureBrushModel::validateForBrush(const MVBrush& brush) const {
    if (auto status = QVTextureBrushModel::validateForBrush(brush); !status) return status;
    if (tipName() && !dynamic_cast<const MVSingleTextureBrush*>(&brush))
        return refusedValueError("tipName", "a " + brush.className() + " takes no single tip");
    return {};
}

pf::Result<QVBrushTips> QVSingleTextureBrushModel::loadTipsForBrush(const MVBrush& brush) const {
    auto tips = QVTextureBrushModel::loadTipsForBrush(brush);
    if (!tips || !tipName()) return tips;
    // The name goes in as a list of one, so the image and colour checks are shared with the
    // multi-texture models; the size comparison has nothing to compare.
    auto textures = loadTexturesForTipNames({*tipName()});
    if (!textures) return refusedValueError("tipName", textures.error().localizedDescription());
    return QVBrushTips{true, std::move(textures).value()};
}

void QVSingleTextureBrushModel::applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const {
    QVTextureBrushModel::applyOwnValuesToBrush(brush, tips);
    if (!tips.replace) return;
    auto& single = static_cast<MVSingleTextureBrush&>(brush);
    // front() needs a non-empty list, and a successful load of one name gives exactly one texture.
    single.setTexture(tips.textures.front());
    // The name is set together with the texture, so that setupModelWithBrush later reads back the
    // tip in use.
    single.setTipName(tipName());
}

void QVSingleTextureBrushModel::setupModelWithBrush(const MVBrush& brush) {
    QVTextureBrushModel::setupModelWithBrush(brush);
    MVAssert(isKindOfClass(QVSingleTextureBrushModel::staticClass()), "The model is a %s", className().c_str());
    const auto* single = dynamic_cast<const MVSingleTextureBrush*>(&brush);
    MVAssert(single, "The brush is a %s, not a single-texture brush", brush.className().c_str());
    setTipName(single->tipName());
}

pf::Status QVSingleTextureBrushModel::validateResources() const {
    if (auto status = QVTextureBrushModel::validateResources(); !status) return status;
    if (!tipName()) return {};
    return validateTipImages("tipName", {*tipName()});
}
