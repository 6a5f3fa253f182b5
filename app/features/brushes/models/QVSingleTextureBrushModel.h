#pragma once

#include <optional>
#include <string>

#include "app/features/brushes/models/QVTextureBrushModel.h"

// The stored description of a brush with one tip (MVSingleTextureBrush): the tip image's name.
// Applying a model with a name loads its tip anew every time, even when the brush already has it.
class QVSingleTextureBrushModel : public QVTextureBrushModel {
    PF_CLASS(QVSingleTextureBrushModel, QVTextureBrushModel)
public:
    PF_PROPERTY(std::optional<std::string>, tipName, TipName)

    // A tip needs a single-texture brush.
    pf::Status validateForBrush(const MVBrush& brush) const override;
    pf::Result<QVBrushTips> loadTipsForBrush(const MVBrush& brush) const override;
    // Every named tip has an image.
    pf::Status validateResources() const override;
    // The brush's tip name; the brush must be a single-texture brush (assertion).
    void setupModelWithBrush(const MVBrush& brush) override;

protected:
    void applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const override;
};
