#pragma once

#include <optional>

#include "app/features/brushes/models/QVBrushEffectModel.h"

// The stored settings of a brush's scatter effect (MVBrushScatterEffect), under the brush model's
// "scatterEffect".
class QVBrushScatterEffectModel : public QVBrushEffectModel {
    PF_CLASS(QVBrushScatterEffectModel, QVBrushEffectModel)
public:
    PF_PROPERTY(std::optional<double>, scatter, Scatter)
    // The engine's count is a whole number: a fraction is cut off when it is applied.
    PF_PROPERTY(std::optional<double>, count, Count)
    PF_PROPERTY(std::optional<double>, countJitter, CountJitter)

    static const QVBrushEffectPropertyMap& effectPropertyMap();
    const QVBrushEffectPropertyMap& propertyMap() const override { return effectPropertyMap(); }
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }

    pf::Status applyToBrush(MVBrush& brush) const override;

protected:
    std::shared_ptr<MVBrushEffect> makeEffectForChecking() const override;
    std::shared_ptr<MVBrushEffect> effectOfBrush(const MVBrush& brush) const override;
};
