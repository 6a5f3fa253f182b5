#pragma once

#include <optional>

#include "app/features/brushes/models/QVBrushModel.h"

// The stored description of a bristle brush (MVBristleBrush): the shape of the bristle cluster by
// name, the number of bristles and their thickness.
class QVBristleBrushModel : public QVBrushModel {
    PF_CLASS(QVBristleBrushModel, QVBrushModel)
public:
    PF_PROPERTY(std::optional<QVBristleBrushShape>, shape, Shape)
    PF_PROPERTY(std::optional<double>, bristles, Bristles)
    PF_PROPERTY(std::optional<double>, thickness, Thickness)

    static void describe(pf::ClassDescription<QVBristleBrushModel>& d);
    static MVTransformers::Transformer shapeJSONTransformer();

    static const QVBrushPropertyMap& brushPropertyMap();
    const QVBrushPropertyMap& propertyMap() const override { return brushPropertyMap(); }

    // A shape needs a bristle brush and a shape of a known name.
    pf::Status validateForBrush(const MVBrush& brush) const override;
    // The brush's shape number as a shape; the brush must be a bristle brush (assertion).
    void setupModelWithBrush(const MVBrush& brush) override;

protected:
    void applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const override;
};
