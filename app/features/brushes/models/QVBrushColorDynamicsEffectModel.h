#pragma once

#include <optional>

#include "MVKit/MVTransformers.h"
#include "MVKit/MVVector.h"
#include "app/features/brushes/models/QVBrushColorDynamicsEffectBaseColor.h"
#include "app/features/brushes/models/QVBrushEffectModel.h"

// The stored settings of a brush's colour dynamics (MVBrushColorDynamicsEffect), under the brush
// model's "colorDynamicsEffect". Besides the jitters it holds a secondary colour (red, green,
// blue, alpha; all four NaN for none, written "(%g, %g, %g, %g)") and where the base colour comes
// from, which the model does not apply: the code that builds a brush maps it to a texture.
class QVBrushColorDynamicsEffectModel : public QVBrushEffectModel {
    PF_CLASS(QVBrushColorDynamicsEffectModel, QVBrushEffectModel)
public:
    PF_PROPERTY(std::optional<double>, hueJitter, HueJitter)
    PF_PROPERTY(std::optional<double>, saturationJitter, SaturationJitter)
    PF_PROPERTY(std::optional<double>, brightnessJitter, BrightnessJitter)
    PF_PROPERTY(std::optional<double>, secondaryColorJitter, SecondaryColorJitter)
    PF_PROPERTY(MVVector4, secondaryColor, SecondaryColor, nullSecondaryColor())
    PF_PROPERTY(std::optional<QVBrushColorDynamicsEffectBaseColor>, baseColor, BaseColor)

    static MVVector4 nullSecondaryColor();
    // All four components NaN.
    bool hasSecondaryColor() const;

    static const QVBrushEffectPropertyMap& effectPropertyMap();
    const QVBrushEffectPropertyMap& propertyMap() const override { return effectPropertyMap(); }
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
    static MVTransformers::Transformer baseColorJSONTransformer();
    static MVTransformers::Transformer secondaryColorJSONTransformer();

    pf::Status applyToBrush(MVBrush& brush) const override;
    // The jitters as the base class applies them, then the secondary colour when there is one.
    pf::Status applyToEffect(MVBrushEffect& effect) const override;
    // A secondary colour must be absent (all four NaN) or have every component in [0, 1].
    pf::Status validateForEffect(const MVBrushEffect& effect) const override;

    static void describe(pf::ClassDescription<QVBrushColorDynamicsEffectModel>& d);

protected:
    std::shared_ptr<MVBrushEffect> makeEffectForChecking() const override;
    std::shared_ptr<MVBrushEffect> effectOfBrush(const MVBrush& brush) const override;
};
