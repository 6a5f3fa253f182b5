#pragma once

#include <optional>
#include <string>

#include "MVKit/MVJSONSerializing.h"
#include "platform/runtime/Model.h"

// The look of a painting's strokes: the brush-stroke image the paint is sampled through (a
// direction field stored around mid-grey in red and green), how strongly, and the radius and
// quantization of the oil filter. A value object: equal when every field is equal. Read from
// JSON and stored input models by its field names; keys left out keep the defaults below.
//
// The painting processor truncates radius and quantization to whole numbers when it applies
// them and refuses a model whose values fall outside the oil filter's ranges; the model itself
// holds whatever it was given.
class QVPaintingStylizationModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVPaintingStylizationModel, pf::Model)

public:
    QVPaintingStylizationModel() = default;

    // A bundle image name; none gives a neutral 1 x 1 stroke texture.
    PF_PROPERTY(std::optional<std::string>, samplingTextureName, SamplingTextureName)
    PF_PROPERTY(bool, nearestNeighborInterpolation, NearestNeighborInterpolation, false)
    PF_READONLY_PROPERTY(double, samplingIntensityScaling, SamplingIntensityScaling, 1.0)
    PF_READONLY_PROPERTY(double, quantization, Quantization, 30.0)
    PF_READONLY_PROPERTY(double, radius, Radius, 3.0)

    // Every field, under its own name.
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
};
