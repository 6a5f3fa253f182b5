#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/features/brushes/models/QVBrushModel.h"

// Base of the stored descriptions of the brushes that stamp tip images (MVTextureBrush): whether
// the tips hold premultiplied colour. The tips themselves are named by the subclasses; they are
// image resources of the bundle, loaded through the injector's image loader when a model is
// applied, never when it is read.
class QVTextureBrushModel : public QVBrushModel {
    PF_CLASS(QVTextureBrushModel, QVBrushModel)
public:
    PF_PROPERTY(std::optional<bool>, premultipliedAlpha, PremultipliedAlpha)

    static const QVBrushPropertyMap& brushPropertyMap();
    const QVBrushPropertyMap& propertyMap() const override { return brushPropertyMap(); }

    // One new texture per name, in order, from the image loader of the default injector (no
    // cache). A name without an image, an image that is not in colour (RGBA) and, for several
    // names, tips of different sizes are errors naming the tip.
    static pf::Result<std::vector<std::shared_ptr<MVTexture>>> loadTexturesForTipNames(
        const std::vector<std::string>& tipNames);

protected:
    pf::Status validateMappedValue(const MVBrush& brush, const std::string& key, const pf::Value& value) const override;
    void applyMappedValue(MVBrush& brush, const std::string& key, const pf::Value& value) const override;
    pf::Value mappedValueOfBrush(const MVBrush& brush, const std::string& key) const override;
};
