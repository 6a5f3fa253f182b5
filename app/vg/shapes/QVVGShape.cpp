/*
 * Turns SVG drawings into vector shape objects and keeps the outline drawn behind them. A parsed
 * drawing becomes a layer tree, which is flattened, cropped to its shapes and scaled to width 1
 * before a shape object is built around it. The object derives a silhouette layer from its front
 * layer, and the stroke setters work on that layer, so it has to exist before the default stroke
 * values are applied. The mutable kind also recolours the shape layers of its front layer. The
 * layer cache copies trees on the way in and on the way out, so callers and cache share no layers.
 */
#include "app/vg/shapes/QVVGShape.h"

#include <cmath>
#include <limits>

#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVColorVector.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/SVGReader.h"
#include "platform/ui/render/ShapeLayer.h"

QVVGShape::QVVGShape(std::shared_ptr<pf::Layer> layer) : QVVGObject(std::move(layer)) {
    computeSilhouetteStrokeLayer();
    setDefaultStrokeValues();
}

// Merges the paths of the front layer into one path, so that the stroke follows the outer outline
// instead of each part. The layer is not put into the tree here; setStrokeWidth does that once the
// width is large enough.
void QVVGShape::computeSilhouetteStrokeLayer() {
    silhouetteLayer_ = pf::ShapeLayer::make();
    qv_performWithoutAnimation([&] {
        silhouetteLayer_->setAnchorPoint({0, 0});
        silhouetteLayer_->setFrame(frontLayer()->frame());
        qv_setPathToUnionOfPathsInLayerTree(*silhouetteLayer_, *frontLayer());
    });
}

// Without a silhouette the setters below would record the values but leave no layer showing them,
// hence the assertion. The width comes last and decides whether the layer is in the tree.
void QVVGShape::setDefaultStrokeValues() {
    setDefaultValues();
    MVAssert(silhouetteLayer_, "self.silhouetteLayer");
    setStrokeOpacity(defaultStrokeOpacity());
    setStrokeColor(defaultStrokeColor());
    setStrokeWidth(defaultStrokeWidth());
}

void QVVGShape::updateStrokeColorOfSilhouetteLayer() {
    const MVVector3 c = strokeColor();
    const pf::Color colour = mv_colorWithMVVector(MVVector4{c.x, c.y, c.z, static_cast<float>(strokeOpacity())});
    // Fill and stroke take the same colour, which makes the silhouette one solid body. The stroke
    // opacity travels as the colour's alpha.
    qv_performWithoutAnimation([&] {
        silhouetteLayer_->setStrokeColor(colour);
        silhouetteLayer_->setFillColor(colour);
    });
    invalidateCache();
}

void QVVGShape::setStrokeColor(MVVector3 value) {
    QVVGObject::setStrokeColor(value);
    if (silhouetteLayer_) updateStrokeColorOfSilhouetteLayer();
}

void QVVGShape::setStrokeOpacity(double value) {
    changeValue("strokeOpacity", [&] { _verifyAndSetStrokeOpacity(value); });
    if (silhouetteLayer_) updateStrokeColorOfSilhouetteLayer();
}

void QVVGShape::setStrokeWidth(double value) {
    QVVGObject::setStrokeWidth(value);
    if (!silhouetteLayer_) return;
    qv_performWithoutAnimation([&] {
        silhouetteLayer_->setLineWidth(value);
        // Widths under a hundredth of the allowed range count as no stroke. With a range of 0 to
        // 10, 0.05 takes the layer out, while 0.1 keeps it, as the comparison is strict.
        if (value < (maxStrokeWidth() - minStrokeWidth()) / 100) {
            silhouetteLayer_->removeFromSuperlayer();
        } else if (silhouetteLayer_->superlayer() != rootLayer()) {
            // Below the front layer, so that the solid silhouette shows around the drawing and
            // does not cover it. The test above skips the insertion when the layer is already in
            // place.
            rootLayer()->insertSublayerBelow(silhouetteLayer_, frontLayer().get());
        }
    });
    invalidateCache();
}

std::shared_ptr<QVVGObject> QVVGShape::makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const {
    return std::make_shared<QVVGShape>(std::move(layer));
}

std::shared_ptr<QVVGObject> QVVGShape::copy() const {
    auto copied = QVVGObject::copy();
    auto* shape = dynamic_cast<QVVGShape*>(copied.get());
    MVAssert(shape, "[copy isKindOfClass:[QVVGShape class]]");
    // The opacity is carried over from this object. The width is the copy's own, set again so that
    // the copy's silhouette gets its line width and its place in the tree.
    shape->setStrokeOpacity(strokeOpacity());
    shape->setStrokeWidth(shape->strokeWidth());
    return copied;
}

// --- Factory

std::optional<std::filesystem::path> QVVGShape::vectorFilePathForIdentifier(const pf::Bundle& bundle,
                                                                            const std::string& identifier) {
    // Only a plain resource name goes on to the bundle. Any ".." is refused, even inside a name
    // such as "a..b".
    if (identifier.empty() || identifier.find('/') != std::string::npos ||
        identifier.find('\\') != std::string::npos || identifier.find("..") != std::string::npos ||
        identifier.find('\0') != std::string::npos)
        return std::nullopt;
    auto path = bundle.pathForResource(identifier, "svg");
    if (!path || !std::filesystem::is_regular_file(*path)) return std::nullopt;
    return path;
}

// Opacity is multiplied down to the shapes and not set on the groups, because the groups are
// dropped during normalization. A shape of opacity 0.5 in a group of 0.5 ends up with 0.25.
std::shared_ptr<pf::Layer> QVVGShape::layerTreeFromSVGNode(const pf::SVGNode& node, double opacity) {
    opacity *= node.opacity;
    if (node.kind == pf::SVGNode::Kind::Shape) {
        auto shape = pf::ShapeLayer::make();
        const pf::Rect box = node.path.boundingBox();
        pf::Path path = node.path;
        // The path is moved to start at the origin and the frame carries its position: a box at
        // (30, 40) gives a path from (0, 0) in a frame at (30, 40).
        path.apply(pf::AffineTransform::identity().translatedBy(-box.origin.x, -box.origin.y));
        shape->setAnchorPoint({0, 0});
        shape->setFrame(box);
        shape->setPath(std::move(path));
        shape->setFillColor(node.fill);
        shape->setStrokeColor(node.stroke);
        shape->setLineWidth(node.strokeWidth);
        shape->setFillRule(node.fillRule);
        shape->setOpacity(opacity);
        return shape;
    }
    auto group = pf::Layer::make();
    group->setAnchorPoint({0, 0});
    // The group passes on just its translation; its size stays zero, since the extent is worked
    // out later from the shapes.
    group->setFrame(pf::Rect::make(node.translation.x, node.translation.y, 0, 0));
    for (const auto& child : node.children) group->addSublayer(layerTreeFromSVGNode(child, opacity));
    return group;
}

// Looks at direct sublayers only, so the tree has to be flat already. Layers are collected first
// because removing them inside the loop would change the list being walked.
void QVVGShape::removeNonShapeLayers(pf::Layer& tree) {
    std::vector<std::shared_ptr<pf::Layer>> others;
    for (const auto& sublayer : tree.sublayers())
        if (!dynamic_cast<pf::ShapeLayer*>(sublayer.get())) others.push_back(sublayer);
    for (const auto& layer : others) layer->removeFromSuperlayer();
}

// Fits the tree's frame around its sublayers and shifts them to match. Frames (10, 20, 30, 40) and
// (50, 10, 20, 20) give the tree (10, 10, 60, 50), and the sublayers move to (0, 10) and (40, 0).
void QVVGShape::setFrameToNecessaryDimensions(pf::Layer& tree) {
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -std::numeric_limits<double>::max(), maxY = maxX;
    for (const auto& sublayer : tree.sublayers()) {
        const pf::Rect f = sublayer->frame();
        minX = std::min(minX, f.origin.x);
        minY = std::min(minY, f.origin.y);
        maxX = std::max(maxX, f.origin.x + f.size.width);
        maxY = std::max(maxY, f.origin.y + f.size.height);
    }
    // Leaves before the starting extremes could be written into the frame.
    if (tree.sublayers().empty()) return;
    tree.setFrame(pf::Rect::make(minX, minY, maxX - minX, maxY - minY));
    for (const auto& sublayer : tree.sublayers()) {
        pf::Rect f = sublayer->frame();
        f.origin = {f.origin.x - minX, f.origin.y - minY};
        sublayer->setFrame(f);
    }
}

void QVVGShape::prepareLayerTreeForNormalization(pf::Layer& tree) {
    // Flattening must precede the removal, which would otherwise take groups away together with
    // the shapes in them.
    qv_flattenLayerTree(tree);
    removeNonShapeLayers(tree);
    setFrameToNecessaryDimensions(tree);
    const pf::Rect frame = tree.frame();
    tree.setFrame(pf::Rect::make(0, 0, frame.size.width, frame.size.height));
}

// Changes the tree it is given and returns a scaled copy, or null when nothing drawable is left.
// The early returns leave just the lambda, with the copy still null.
std::shared_ptr<pf::Layer> QVVGShape::normalizeLayerTree(pf::Layer& tree) {
    std::shared_ptr<pf::Layer> copy;
    qv_performWithoutAnimation([&] {
        prepareLayerTreeForNormalization(tree);
        if (tree.sublayers().empty()) return;
        tree.setAnchorPoint({0, 0});
        const double w = tree.frame().size.width, h = tree.frame().size.height;
        // A drawing without width or height cannot be mapped into the unit square.
        if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
        // For a drawing of 200 × 100 the matrix scales x by 0.005 and y by 0.01, and the copy's
        // frame becomes 1 × 0.5, which keeps the aspect ratio.
        glm::mat3 m(1.0f);
        m[0][0] = static_cast<float>(1 / w);
        m[1][1] = static_cast<float>(1 / h);
        copy = copyLayerTree(tree, m, 1 / w);
        copy->setAnchorPoint({0, 0});
        copy->setFrame(pf::Rect::make(0, 0, 1, h / w));
        // The quotient of two positive numbers can still underflow to zero, which would leave a
        // frame without height.
        if (!(copy->frame().size.height > 0)) copy = nullptr;
    });
    return copy;
}

std::shared_ptr<pf::Layer> QVVGShape::loadNormalizedLayerTreeFromPath(const std::filesystem::path& path) {
    auto document = pf::SVGReader::readFile(path);
    if (!document) return nullptr;
    std::shared_ptr<pf::Layer> tree;
    qv_performWithoutAnimation([&] { tree = layerTreeFromSVGNode(document.value().root); });
    return normalizeLayerTree(*tree);
}

// Unlike the loader by path, which returns null for every failure, this one tells a missing
// resource, a reading error and a drawing without extent apart.
pf::Result<std::shared_ptr<pf::Layer>> QVVGShape::loadNormalizedLayerTreeOfIdentifier(const pf::Bundle& bundle,
                                                                                      const std::string& identifier) {
    const std::string fileName = identifier + ".svg";
    if (!vectorFilePathForIdentifier(bundle, identifier)) return mv_missingResourceError(fileName);
    auto document = mv_readDrawingResource(bundle, identifier);
    if (!document) return document.error();
    std::shared_ptr<pf::Layer> tree;
    qv_performWithoutAnimation([&] { tree = layerTreeFromSVGNode(document.value().root); });
    auto normalized = normalizeLayerTree(*tree);
    if (!normalized) {
        auto path = bundle.pathForResource(identifier, "svg");
        return mv_damagedResourceError(path ? *path : std::filesystem::path(fileName),
                                       "it holds no drawing of some width and height");
    }
    return normalized;
}

std::shared_ptr<QVVGShape> QVVGShape::shapeOfTypeWithNormalizedLayerTree(QVVGObjectType type,
                                                                        std::shared_ptr<pf::Layer> tree) {
    MVParameterAssert(type.value() == QVVGObjectTypeShape || type.value() == QVVGObjectTypeMutableShape,
                      "[classOfVGObject isSubclassOfClass:[QVVGShape class]]");
    // A null tree passes through as a null shape, so loadVGShapeOfType needs no check of its own
    // after a failed load.
    if (!tree) return nullptr;
    if (type.value() == QVVGObjectTypeMutableShape) return std::make_shared<QVVGMutableShape>(std::move(tree));
    return std::make_shared<QVVGShape>(std::move(tree));
}

std::shared_ptr<QVVGShape> QVVGShape::loadVGShapeOfType(QVVGObjectType type, const std::filesystem::path& path) {
    MVParameterAssert(type.value() == QVVGObjectTypeShape || type.value() == QVVGObjectTypeMutableShape,
                      "[classOfVGObject isSubclassOfClass:[QVVGShape class]]");
    return shapeOfTypeWithNormalizedLayerTree(type, loadNormalizedLayerTreeFromPath(path));
}

// --- Mutable shapes

std::shared_ptr<QVVGObject> QVVGMutableShape::makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const {
    return std::make_shared<QVVGMutableShape>(std::move(layer));
}

// Collects the shape layers on the first call and keeps the list; layers added to the front layer
// afterwards are not in it. An empty list counts as built and is not collected again.
const std::vector<std::shared_ptr<pf::ShapeLayer>>& QVVGMutableShape::modifiableLayers() {
    if (!modifiableLayers_) {
        modifiableLayers_.emplace();
        qv_inOrderTraverseEveryLayer(*frontLayer(), [&](pf::Layer& layer) {
            if (auto* shape = dynamic_cast<pf::ShapeLayer*>(&layer))
                modifiableLayers_->push_back(std::static_pointer_cast<pf::ShapeLayer>(shape->shared_from_this()));
        });
    }
    return *modifiableLayers_;
}

MVVector3 QVVGMutableShape::fillColor() const {
    // The const_cast is needed because reading the colour may build the list. The first layer
    // speaks for all of them, so a drawing in several colours reports the first one until a fill
    // colour is set.
    auto& layers = const_cast<QVVGMutableShape*>(this)->modifiableLayers();
    if (layers.empty() || !layers.front()->fillColor()) return QVVGObject::fillColor();
    const MVVector4 c = mv_mvVector(*layers.front()->fillColor());
    return {c.x, c.y, c.z};
}

void QVVGMutableShape::setFillColor(MVVector3 value) {
    QVVGObject::setFillColor(value);
    // Alpha is 1, so any translucency in the fill colours is replaced, while the opacity set on
    // each layer stays.
    const pf::Color colour = mv_colorWithMVVector(MVVector4{value.x, value.y, value.z, 1});
    qv_performWithoutAnimation([&] {
        for (const auto& layer : modifiableLayers()) layer->setFillColor(colour);
    });
    invalidateCache();
}

// --- Cache

std::shared_ptr<pf::Layer> QVVGShapeLayerCache::copyOfLayers(const pf::Layer* layers) {
    if (!layers) return nullptr;
    return QVVGObject::copyLayerTree(*layers, glm::mat3(1.0f), 1);
}

std::shared_ptr<pf::Layer> QVVGShapeLayerCache::layersForImportModel(const QVVGObjectImportModel& importModel) const {
    std::shared_ptr<pf::Layer> cached;
    {
        std::lock_guard lock(mutex_);
        auto found = cache_.find(importModel.identifier());
        if (found == cache_.end()) return nullptr;
        // The shared pointer keeps the tree alive after the lock is released, even if another
        // thread replaces the entry meanwhile.
        cached = found->second;
    }
    // Cached trees are never changed after they are stored, so copying outside the lock is safe.
    auto copy = copyOfLayers(cached.get());
    copy->setAnchorPoint(cached->anchorPoint());
    copy->setFrame(cached->frame());
    return copy;
}

void QVVGShapeLayerCache::setLayersForImportModel(const pf::Layer& layers, const QVVGObjectImportModel& importModel) {
    // The copy is made before the lock is taken, so other threads wait just for the map update. An
    // entry with the same identifier is replaced.
    auto copy = copyOfLayers(&layers);
    copy->setAnchorPoint(layers.anchorPoint());
    copy->setFrame(layers.frame());
    std::lock_guard lock(mutex_);
    cache_[importModel.identifier()] = std::move(copy);
}
