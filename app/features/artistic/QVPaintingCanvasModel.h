#pragma once

#include <optional>
#include <string>

#include "MVKit/MVJSONSerializing.h"
#include "platform/runtime/Model.h"

// The canvas under a painting: the normal map that gives it relief (a bundle image name; none is
// a flat canvas) and its tiling scale over the image. A value object like the stylization.
class QVPaintingCanvasModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVPaintingCanvasModel, pf::Model)

public:
    QVPaintingCanvasModel() = default;

    PF_READONLY_PROPERTY(std::optional<std::string>, normalTextureName, NormalTextureName)
    PF_READONLY_PROPERTY(double, scale, Scale, 1.0)

    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
};
