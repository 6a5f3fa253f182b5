#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/features/brushes/models/QVTextureBrushModel.h"

// The stored description of a brush with several tips picked at random (MVMultiTextureBrush): the
// tip images' names, in texture order. Applying a model loads its tips only when the names differ
// from the brush's (element by element); equal names keep the brush's textures.
class QVMultiTextureBrushModel : public QVTextureBrushModel {
    PF_CLASS(QVMultiTextureBrushModel, QVTextureBrushModel)
public:
    PF_PROPERTY(std::optional<std::vector<std::string>>, tipNames, TipNames)

    // Tips need a multi-texture brush, and at least one name.
    pf::Status validateForBrush(const MVBrush& brush) const override;
    pf::Result<QVBrushTips> loadTipsForBrush(const MVBrush& brush) const override;
    // Every named tip has an image.
    pf::Status validateResources() const override;
    // The brush's tip names; the brush must be a multi-texture brush (assertion).
    void setupModelWithBrush(const MVBrush& brush) override;

protected:
    void applyOwnValuesToBrush(MVBrush& brush, const QVBrushTips& tips) const override;
};
