#pragma once

#include <optional>

#include "app/features/brushes/models/QVBrushBlendMode.h"
#include "app/features/brushes/models/QVMultiTextureBrushModel.h"

// The stored description of an effects brush (QVEffectsBrush): a multi-texture brush model with
// the blend mode, by name, that combines each dab with the target.
class QVEffectsBrushModel : public QVMultiTextureBrushModel {
    PF_CLASS(QVEffectsBrushModel, QVMultiTextureBrushModel)
public:
    PF_PROPERTY(std::optional<QVBrushBlendMode>, blendMode, BlendMode)

    static void describe(pf::ClassDescription<QVEffectsBrushModel>& d);
    static MVTransformers::Transformer blendModeJSONTransformer();

    static const QVBrushPropertyMap& brushPropertyMap();
    const QVBrushPropertyMap& propertyMap() const override { return brushPropertyMap(); }

protected:
    // The blend mode is the brush's own enumeration, not a keyed number: it goes to brushes with a
    // blend mode (QVBrushWithBlendMode) by name of a known mode.
    pf::Status validateMappedValue(const MVBrush& brush, const std::string& key, const pf::Value& value) const override;
    void applyMappedValue(MVBrush& brush, const std::string& key, const pf::Value& value) const override;
    pf::Value mappedValueOfBrush(const MVBrush& brush, const std::string& key) const override;
};
