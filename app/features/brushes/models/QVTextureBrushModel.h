#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/features/brushes/models/QVBrushModel.h"

// Base of the stored descriptions of the brushes that stamp tip images (MVTextureBrush): whether
// the tips hold premultiplied colour. The tips themselves are named by the subclasses; they are
// image resources of the bundle, got through the injector's image loader. Reading a model checks
// that every named tip image is there; the textures are made only when a model is applied.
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
    // Whether the image loader has an image of every name; a missing one is an error of code
    // QVErrorCodeNotFound naming the field and the tip.
    pf::Status validateTipImages(const std::string& field, const std::vector<std::string>& tipNames) const;

protected:
    pf::Status validateMappedValue(const MVBrush& brush, const std::string& key, const pf::Value& value) const override;
    void applyMappedValue(MVBrush& brush, const std::string& key, const pf::Value& value) const override;
    pf::Value mappedValueOfBrush(const MVBrush& brush, const std::string& key) const override;
};
