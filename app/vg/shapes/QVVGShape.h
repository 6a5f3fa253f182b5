#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/vg/objects/QVVGObject.h"

namespace pf {
class Bundle;
struct SVGNode;
}  // namespace pf

// The outline value a shape adds to the base object's appearance.
class QVVGShapePropertiesProvider {
public:
    virtual ~QVVGShapePropertiesProvider() = default;
    virtual double strokeOpacity() const = 0;
    virtual void setStrokeOpacity(double value) = 0;
    virtual bool strokeOpacityIsSet() const = 0;
    virtual void setStrokeOpacityIsSet(bool) = 0;
    virtual double minStrokeOpacity() const = 0;
    virtual double maxStrokeOpacity() const = 0;
    virtual double defaultStrokeOpacity() const = 0;
};

// A decal: a vector object whose normalised tree comes from a vector file of the bundle. Its
// outline is one silhouette layer (the union of the tree's paths, filled and stroked in the
// stroke colour with the stroke opacity as alpha) under the front layer, in the tree while the
// stroke width is at least a hundredth of its range.
class QVVGShape : public QVVGObject, public QVVGShapePropertiesProvider {
    PF_CLASS(QVVGShape, QVVGObject)
public:
    explicit QVVGShape(std::shared_ptr<pf::Layer> layer);

    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, strokeOpacity, StrokeOpacity, 0.0, 1.0, 1.0)
    void setStrokeColor(MVVector3 value) override;
    void setStrokeWidth(double value) override;

    const std::shared_ptr<pf::ShapeLayer>& silhouetteLayer() const { return silhouetteLayer_; }
    std::shared_ptr<QVVGObject> copy() const override;

    // --- Factory

    // The bundle's vector file of a decal identifier; none for an identifier that is empty, holds
    // a path separator or "..", or names no file (identifiers come from stored models).
    static std::optional<std::filesystem::path> vectorFilePathForIdentifier(const pf::Bundle& bundle,
                                                                            const std::string& identifier);
    // A shape of the kind (shape or mutable shape, parameter assertion otherwise) over the file's
    // normalised tree; none when the file gives no drawing.
    static std::shared_ptr<QVVGShape> loadVGShapeOfType(QVVGObjectType type, const std::filesystem::path& path);
    static std::shared_ptr<QVVGShape> shapeOfTypeWithNormalizedLayerTree(QVVGObjectType type,
                                                                        std::shared_ptr<pf::Layer> tree);
    // The file's drawing as a normalised tree; none when the file cannot be read or holds no
    // drawing of non-zero width and height.
    static std::shared_ptr<pf::Layer> loadNormalizedLayerTreeFromPath(const std::filesystem::path& path);
    // The drawing of the shipped file the identifier names ("DecalHeart": "DecalHeart.svg") as a
    // normalised tree, or the file's refusal naming it: missing (or no plain name), or damaged
    // (the reader's reason, or no drawing of non-zero width and height).
    static pf::Result<std::shared_ptr<pf::Layer>> loadNormalizedLayerTreeOfIdentifier(const pf::Bundle& bundle,
                                                                                      const std::string& identifier);
    // A vector file's drawing as layers: groups as plain layers placed at their translation (their
    // opacity carried into their shapes), shapes as shape layers framed by their outline's box.
    static std::shared_ptr<pf::Layer> layerTreeFromSVGNode(const pf::SVGNode& node, double opacity = 1);
    // Flattens, keeps only shape layers, frames the root around them and maps the drawing into
    // the unit square: the result is 1 wide and as high as the drawing's aspect ratio gives. None
    // when no shape layer is left or the drawing has no width or no height. Changes the argument.
    static std::shared_ptr<pf::Layer> normalizeLayerTree(pf::Layer& tree);
    static void prepareLayerTreeForNormalization(pf::Layer& tree);
    static void removeNonShapeLayers(pf::Layer& tree);
    static void setFrameToNecessaryDimensions(pf::Layer& tree);

protected:
    std::shared_ptr<QVVGObject> makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const override;
    void computeSilhouetteStrokeLayer();
    void setDefaultStrokeValues();
    void updateStrokeColorOfSilhouetteLayer();

private:
    std::shared_ptr<pf::ShapeLayer> silhouetteLayer_;
};

// A decal that can be filled with one colour: every shape layer of its tree takes the fill.
class QVVGMutableShape : public QVVGShape {
    PF_CLASS(QVVGMutableShape, QVVGShape)
public:
    using QVVGShape::QVVGShape;
    // The shape layers of the front tree, in traversal order, found on first use.
    const std::vector<std::shared_ptr<pf::ShapeLayer>>& modifiableLayers();
    // The first layer's fill until one is set (white when that layer has none).
    MVVector3 fillColor() const override;
    void setFillColor(MVVector3 value) override;

protected:
    std::shared_ptr<QVVGObject> makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const override;

private:
    std::optional<std::vector<std::shared_ptr<pf::ShapeLayer>>> modifiableLayers_;
};

// Normalised trees by decal identifier (a shape and a mutable shape of one file share an entry).
// Trees go in and come out as deep copies, so no tree is shared between objects or threads. Safe
// to use from any thread.
class QVVGShapeLayerCache {
public:
    std::shared_ptr<pf::Layer> layersForImportModel(const QVVGObjectImportModel& importModel) const;
    void setLayersForImportModel(const pf::Layer& layers, const QVVGObjectImportModel& importModel);
    static std::shared_ptr<pf::Layer> copyOfLayers(const pf::Layer* layers);

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<pf::Layer>> cache_;
};
