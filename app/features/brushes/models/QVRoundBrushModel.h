#pragma once

#include <optional>

#include "app/features/brushes/models/QVBrushModel.h"

// The stored description of a round brush (MVRoundBrush): the base model's values, the round
// mode (paint, erase directly or indirectly, blend) by name and the hardness of the dab's edge.
class QVRoundBrushModel : public QVBrushModel {
    PF_CLASS(QVRoundBrushModel, QVBrushModel)
public:
    PF_PROPERTY(std::optional<QVRoundBrushMode>, mode, Mode)
    PF_PROPERTY(std::optional<double>, hardness, Hardness)

    static void describe(pf::ClassDescription<QVRoundBrushModel>& d);
    static MVTransformers::Transformer modeJSONTransformer();

    static const QVBrushPropertyMap& brushPropertyMap();
    const QVBrushPropertyMap& propertyMap() const override { return brushPropertyMap(); }

    // A mode needs a round brush and a mode of a known name.
    pf::Status validateForBrush(const MVBrush& brush) const override;
    // The brush's mode number as a round mode; the brush must be a round brush (assertion).
    void setupModelWithBrush(const MVBrush& brush) override;

protected:
    void applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const override;
};
