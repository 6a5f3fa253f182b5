#pragma once

#include <glm/mat3x3.hpp>
#include <memory>
#include <optional>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVQuad.h"
#include "MVKit/MVVector.h"
#include "app/vg/objects/QVVGObjectEnums.h"
#include "app/vg/objects/QVVGObjectPropertiesProvider.h"
#include "platform/runtime/Object.h"

namespace pf {
class BitmapContext;
class Layer;
class ShapeLayer;
}  // namespace pf
class MVTexture;
class QVVGObjectImportModel;
class QVVGObjectModel;
class QVVGObjectPropertiesModel;
class QVQuadModel;

// A vector object placed over a photo: a tree of layers (mostly shape layers) whose front layer is
// normalised to a width of exactly 1, the quad that places its unit square on the photo (content
// pixels, y down), and its appearance values (shadow, fill, stroke, opacity, blend mode), each
// with a fixed range and default.
//
// Rendering maps every path of the tree through the quad's projective transform; the scaling
// multiplies line widths, dash lengths, shadow offsets and shadow radii and is the ratio of target
// pixels to photo pixels. The object keeps the transformed copy of its last render at scaling 1 as
// a render cache, reused while later renders at scaling 1 only move (and, without a shadow,
// rotate or, without shadow and stroke, scale) the quad.
//
// The base object applies the shadow values to its root layer; fill colour, stroke colour and
// stroke width are only stored here, for the kinds to apply to their layers. Opacity and blend
// mode are never applied by the object; they travel with its properties model.
//
// An object holds no lock: use one object on one thread at a time. Objects that belong to no
// window may be made, copied and rendered on a worker thread.
class QVVGObject : public pf::Object, public QVVGObjectPropertiesProvider {
    PF_CLASS(QVVGObject, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS

public:
    // The layer must have a frame width of exactly 1 and a height above 0 (parameter assertion).
    // It becomes the front layer itself, under a new root layer; the values get their defaults.
    explicit QVVGObject(std::shared_ptr<pf::Layer> layer);

    // Horizontal shift of the shadow, in photo pixels at scaling 1.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, shadowOffsetX, ShadowOffsetX, -10.0, 10.0, 10.0)
    // Vertical shift of the shadow, in photo pixels at scaling 1.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, shadowOffsetY, ShadowOffsetY, -10.0, 10.0, 10.0)
    // Blur of the shadow, in photo pixels at scaling 1.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, shadowBlurRadius, ShadowBlurRadius, 0.0, 10.0, 5.0)
    // Colour of the shadow.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector3, shadowColor, ShadowColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                                      (MVVector3{0, 0, 0}))
    // Opacity of the shadow (0 none).
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, shadowOpacity, ShadowOpacity, 0.0, 1.0, 0.0)
    // Colour the object's kind fills its layers with.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector3, fillColor, FillColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                                      (MVVector3{1, 1, 1}))
    // Colour the object's kind strokes its outlines with.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector3, strokeColor, StrokeColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                                      (MVVector3{0, 0, 0}))
    // Width of the outline stroke (0 none).
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, strokeWidth, StrokeWidth, 0.0, 5.0, 0.0)
    // Opacity of the whole object, applied by its renderer.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, opacity, Opacity, 0.0, 1.0, 1.0)
    // Stored only, without range or set flag.
    PF_PROPERTY(QVVGObjectBlendMode, blendMode, BlendMode, QVVGObjectBlendModeNormal)
    QVVGObjectBlendMode defaultBlendMode() const override { return QVVGObjectBlendMode(QVVGObjectBlendModeNormal); }

    // Marks the object as complex; every object that is asked becomes complex.
    void computeComplexity();
    const std::optional<QVVGObjectComplexity>& complexity() const { return complexity_; }
    void setComplexity(std::optional<QVVGObjectComplexity> complexity) { complexity_ = complexity; }

    // Draws the object so that its unit square lands on the quad (not null); the context's pixels
    // per photo pixel are `scaling`. Serves the render from the cache when it can.
    void renderInContext(pf::BitmapContext& context, const std::shared_ptr<const MVQuad>& quad, double scaling);
    // Draws the cached transformed tree when the cache can serve this quad and scaling; true when
    // it did.
    bool renderWithoutCopyingInContext(pf::BitmapContext& context, const std::shared_ptr<const MVQuad>& quad,
                                       double scaling);
    // The same into the texture's pixels (origin at the top-left), over what it holds.
    void renderIntoTexture(MVTexture& texture, const std::shared_ptr<const MVQuad>& quad, double scaling);
    // Empties the render cache.
    void invalidateCache();

    // frontLayer width over height.
    double aspectRatio() const;
    // The kind named by the import model (parameter assertion without one).
    QVVGObjectType type() const;
    // The saved forms: import, properties and spatial model together; the properties alone; the
    // quad's corners (none without a quad).
    std::shared_ptr<QVVGObjectModel> model() const;
    std::shared_ptr<QVVGObjectPropertiesModel> propertiesModel() const;
    std::shared_ptr<QVQuadModel> spatialModel() const;

    // A deep copy: a copied layer tree, the same import model, equal values and a copy of the
    // quad; the render cache is not copied.
    virtual std::shared_ptr<QVVGObject> copy() const;
    // Sets the import model, complexity and every value but the fill colour on the target.
    virtual void copyPropertiesToObject(QVVGObject& object) const;

    const std::shared_ptr<pf::Layer>& frontLayer() const { return frontLayer_; }
    const std::shared_ptr<pf::Layer>& rootLayer() const { return rootLayer_; }
    const std::shared_ptr<MVQuad>& quad() const { return quad_; }
    // Leaves the render cache alone.
    void setQuad(std::shared_ptr<MVQuad> quad) { quad_ = std::move(quad); }
    const std::shared_ptr<QVVGObjectImportModel>& importModel() const { return importModel_; }
    void setImportModel(std::shared_ptr<QVVGObjectImportModel> model) { importModel_ = std::move(model); }
    const std::shared_ptr<pf::Layer>& storedTransformedRootLayer() const { return storedTransformedRootLayer_; }
    const std::shared_ptr<MVQuad>& storedQuad() const { return storedQuad_; }

    // Layer trees. A new tree of the same structure with every path mapped through the projective
    // matrix (GL's column-major layout, see MVGLKMatrix3FromQuadTransform) and every line width,
    // dash length, shadow offset and shadow radius multiplied by the scaling. Frames are kept as
    // they are, but for layers that show a picture, whose picture is mapped as well (see
    // qvCopyPictureLayerThroughMatrix); a layer with a transform other than the identity is a
    // parameter assertion.
    static std::shared_ptr<pf::Layer> copyLayerTree(const pf::Layer& layer, const glm::mat3& transformation,
                                                    double scaling);
    static std::shared_ptr<pf::Layer> copyLayerTree(const pf::Layer& layer, double scaling);
    // The path mapped through the matrix relative to the target's frame origin, and the shape
    // layer's drawing state: colours, opacity, line width, fill rule, caps, joins, miter limit,
    // dash pattern and phase, and the shadow.
    static void copyPropertiesFromShapeLayer(const pf::ShapeLayer& from, pf::ShapeLayer& to,
                                             const glm::mat3& transform);
    // Frame and shadow.
    static void copyPropertiesFromLayer(const pf::Layer& from, pf::Layer& to);
    // An empty shape layer for a shape layer, else an empty plain layer.
    static std::shared_ptr<pf::Layer> createNewLayerFromLayer(const pf::Layer& layer);

protected:
    // Adds the front layer to a new root layer.
    virtual void createRootLayer();
    // Sets every value but the fill colour to its default through the setters.
    virtual void setDefaultValues();
    // For the copy: a new object of the receiver's class over the layer.
    virtual std::shared_ptr<QVVGObject> makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const;

private:
    void applyShadow();

    std::shared_ptr<pf::Layer> frontLayer_;
    std::shared_ptr<pf::Layer> rootLayer_;
    std::shared_ptr<MVQuad> quad_;
    std::shared_ptr<QVVGObjectImportModel> importModel_;
    std::optional<QVVGObjectComplexity> complexity_;
    std::shared_ptr<pf::Layer> storedTransformedRootLayer_;
    std::shared_ptr<MVQuad> storedQuad_;
};
