/*
 * Declares the shape dynamics settings as optional numbers and plugs them into the handling shared
 * by brush effect models. The virtual methods forward to static tables or name the engine effect
 * to work on.
 */
#pragma once

#include <optional>

#include "app/features/brushes/models/QVBrushEffectModel.h"

// The stored settings of a brush's shape dynamics (MVBrushShapeDynamicsEffect), under the brush
// model's "shapeDynamicsEffect".
class QVBrushShapeDynamicsEffectModel : public QVBrushEffectModel {
    PF_CLASS(QVBrushShapeDynamicsEffectModel, QVBrushEffectModel)
public:
    // Being optional, a setting that is absent can be told from one stored as 0.
    PF_PROPERTY(std::optional<double>, sizeJitter, SizeJitter)
    PF_PROPERTY(std::optional<double>, minimumDiameter, MinimumDiameter)
    PF_PROPERTY(std::optional<double>, angleJitter, AngleJitter)
    PF_PROPERTY(std::optional<double>, roundnessJitter, RoundnessJitter)
    PF_PROPERTY(std::optional<double>, minimumRoundness, MinimumRoundness)

    static const QVBrushEffectPropertyMap& effectPropertyMap();
    // The static function serves callers without an object; this override gives code that holds a
    // base reference the same map.
    const QVBrushEffectPropertyMap& propertyMap() const override { return effectPropertyMap(); }
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }

    pf::Status applyToBrush(MVBrush& brush) const override;

protected:
    // Creates an effect of its own and takes no brush, whereas effectOfBrush returns the one the
    // given brush has.
    std::shared_ptr<MVBrushEffect> makeEffectForChecking() const override;
    std::shared_ptr<MVBrushEffect> effectOfBrush(const MVBrush& brush) const override;
};
