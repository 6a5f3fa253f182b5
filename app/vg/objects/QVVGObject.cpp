/*
 * Keeps a vector object's shadow values in step with its layer tree and draws that tree onto a
 * quad. A render first tries to redraw the stored transformed tree under a moved context. Failing
 * that, it copies the tree from the root layer with the paths mapped through the quad's matrix,
 * draws the copy and, at scaling 1, stores it with its quad for later calls. Shadow changes drop
 * the stored quad, which forces a new copy. Copying an object uses the same tree code with an
 * identity matrix.
 */
#include "app/vg/objects/QVVGObject.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVCGPath.h"
#include "MVKit/MVColorVector.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGPictureLayers.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/render/LayerRenderer.h"
#include "platform/ui/render/ShapeLayer.h"

namespace {

// Largest turn (in radians) and largest deviation of the scale from 1 that still count as no turn
// and no resizing when the cache is considered.
constexpr double kVGCacheTolerance = 1e-5;

// glm indexes columns first, so m[2] is the translation column and the matrix takes (px, py, 1) to
// (px + x, py + y, 1).
glm::mat3 vgTranslationMatrix(float x, float y) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(x, y, 1.0f);
    return m;
}

}  // namespace

QVVGObject::QVVGObject(std::shared_ptr<pf::Layer> layer) {
    MVParameterAssert(layer && layer->frame().size.width == 1 && layer->frame().size.height > 0,
                      "layer.frame.size.width == 1 && layer.frame.size.height > 0");
    // The order matters: the root layer takes the front layer as its sublayer, and the shadow
    // setters called for the defaults write to the root layer. Both virtual calls reach this
    // class's own versions here, since a subclass's overrides are not active while the base is
    // being constructed.
    frontLayer_ = std::move(layer);
    createRootLayer();
    setDefaultValues();
}

void QVVGObject::createRootLayer() {
    rootLayer_ = pf::Layer::make();
    rootLayer_->addSublayer(frontLayer_);
}

void QVVGObject::setDefaultValues() {
    setShadowOffsetX(defaultShadowOffsetX());
    setShadowOffsetY(defaultShadowOffsetY());
    setShadowBlurRadius(defaultShadowBlurRadius());
    setShadowOpacity(defaultShadowOpacity());
    setShadowColor(defaultShadowColor());
    setStrokeColor(defaultStrokeColor());
    setStrokeWidth(defaultStrokeWidth());
    setBlendMode(defaultBlendMode());
    setOpacity(defaultOpacity());
}

// Writes all five shadow values at once, whichever one changed. The colour goes in with alpha 1
// because the opacity is a separate layer value. The cache has to go too: its tree carries a copy
// of the old shadow.
void QVVGObject::applyShadow() {
    qv_performWithoutAnimation([&] {
        rootLayer_->setShadowOffset(pf::Size{shadowOffsetX(), shadowOffsetY()});
        rootLayer_->setShadowRadius(shadowBlurRadius());
        rootLayer_->setShadowOpacity(static_cast<float>(shadowOpacity()));
        const MVVector3 c = shadowColor();
        rootLayer_->setShadowColor(mv_colorWithMVVector(MVVector4{c.x, c.y, c.z, 1}));
    });
    invalidateCache();
}

void QVVGObject::setShadowOffsetX(double value) {
    // The value is stored before applyShadow runs, because applyShadow reads it back through the
    // getter.
    changeValue("shadowOffsetX", [&] { _verifyAndSetShadowOffsetX(value); });
    applyShadow();
}
void QVVGObject::setShadowOffsetY(double value) {
    changeValue("shadowOffsetY", [&] { _verifyAndSetShadowOffsetY(value); });
    applyShadow();
}
void QVVGObject::setShadowBlurRadius(double value) {
    changeValue("shadowBlurRadius", [&] { _verifyAndSetShadowBlurRadius(value); });
    applyShadow();
}
void QVVGObject::setShadowColor(MVVector3 value) {
    changeValue("shadowColor", [&] { _verifyAndSetShadowColor(value); });
    applyShadow();
}
void QVVGObject::setShadowOpacity(double value) {
    changeValue("shadowOpacity", [&] { _verifyAndSetShadowOpacity(value); });
    applyShadow();
}
// Unlike the shadow setters, this one and the stroke setters touch neither a layer nor the cache.
// Code that passes these values on to layers must call invalidateCache, or a render served from
// the cache still shows the old look.
void QVVGObject::setFillColor(MVVector3 value) {
    changeValue("fillColor", [&] { _verifyAndSetFillColor(value); });
}
void QVVGObject::setStrokeColor(MVVector3 value) {
    changeValue("strokeColor", [&] { _verifyAndSetStrokeColor(value); });
}
void QVVGObject::setStrokeWidth(double value) {
    changeValue("strokeWidth", [&] { _verifyAndSetStrokeWidth(value); });
}
void QVVGObject::setOpacity(double value) {
    changeValue("opacity", [&] { _verifyAndSetOpacity(value); });
}

void QVVGObject::computeComplexity() {
    complexity_ = QVVGObjectComplexity(QVVGObjectComplexityComplex);
}

void QVVGObject::invalidateCache() {
    // Dropping the quad is enough, as a cached render needs both quad and tree. The old tree stays
    // in memory until the next full render at scaling 1 replaces it.
    storedQuad_ = nullptr;
}

void QVVGObject::renderInContext(pf::BitmapContext& context, const std::shared_ptr<const MVQuad>& quad,
                                 double scaling) {
    MVParameterAssert(quad, "quad");
    if (renderWithoutCopyingInContext(context, quad, scaling)) return;
    // The quad is used as given: scaling does not enter the matrix, only line widths, dashes and
    // shadows. At scaling 2 the corners stay where the quad puts them, while a line of width 3 is
    // drawn 6 wide.
    const glm::mat3 matrix = MVGLKMatrix3FromQuadTransform(quad.get());
    auto transformed = copyLayerTree(*rootLayer_, matrix, scaling);
    pf::LayerRenderer::renderInContext(*transformed, context);
    // Renders at another scaling leave the stored pair as it was, so it can still serve the next
    // one at scaling 1.
    if (scaling == 1) {
        storedTransformedRootLayer_ = std::move(transformed);
        storedQuad_ = quad->copy();
    }
}

bool QVVGObject::renderWithoutCopyingInContext(pf::BitmapContext& context, const std::shared_ptr<const MVQuad>& quad,
                                               double scaling) {
    MVParameterAssert(quad, "quad");
    // The cached tree holds line widths and shadows made for scaling 1; at any other scaling
    // they would come out at the wrong width, so only renders at scaling 1 use it.
    if (!storedQuad_ || !storedTransformedRootLayer_ || scaling != 1) return false;
    auto target = quad->copyWithScaling(scaling);
    if (!target) return false;
    pf::Point translation{};
    double rotation = 0, scale = 1;
    // The stored drawing can only be moved, turned and resized evenly, so a quad that differs in
    // any other way, such as a new perspective, needs a full copy.
    if (!storedQuad_->isTransformableToQuad(target, 1.0, &translation, &rotation, &scale)) return false;
    // A rotation reported just below a whole turn is a slight turn the other way.
    const double turn = std::min(std::abs(rotation), std::abs(2 * M_PI - rotation));
    // A fresh copy keeps the shadow's offset and radius whatever the quad's rotation or size.
    // Turning the stored drawing by 90 degrees would instead swing an offset of (10, 10) round to
    // (-10, 10).
    if (shadowOpacity() != 0 && (turn > kVGCacheTolerance || std::abs(scale - 1) > kVGCacheTolerance)) return false;
    // Line widths do not depend on the quad's size either: at scale 1.5 a stroke of 2 would come
    // out 3 wide. Turning does no harm to a stroke, so only the scale is checked.
    if (strokeWidth() != 0 && std::abs(scale - 1) > kVGCacheTolerance) return false;

    // Context calls act on points in reverse order: the drawing is first moved by the translation,
    // then scaled and turned about the target's centre. With centre (100, 50), translation (20,
    // 0), scale 2 and no rotation, (90, 50) goes to (110, 50) and ends at (120, 50).
    const pf::Point c = target->center();
    context.saveGState();
    context.translateCTM(c.x, c.y);
    context.rotateCTM(rotation);
    context.scaleCTM(scale / scaling, scale / scaling);
    context.translateCTM(-c.x, -c.y);
    context.translateCTM(translation.x, translation.y);
    pf::LayerRenderer::renderInContext(*storedTransformedRootLayer_, context);
    context.restoreGState();
    return true;
}

void QVVGObject::renderIntoTexture(MVTexture& texture, const std::shared_ptr<const MVQuad>& quad, double scaling) {
    texture.drawWithCoreGraphics([&](pf::BitmapContext& context) { renderInContext(context, quad, scaling); });
}

double QVVGObject::aspectRatio() const {
    // With the front layer's width of 1 this is 1 / height, so a height of 0.5 gives 2. The
    // constructor's check for a height above 0 keeps the division defined.
    const pf::Rect frame = frontLayer_->frame();
    return frame.size.width / frame.size.height;
}

QVVGObjectType QVVGObject::type() const {
    MVParameterAssert(importModel_, "importModel");
    return importModel_->type();
}

std::shared_ptr<QVVGObjectModel> QVVGObject::model() const {
    // Needs an import model, which the model's constructor asserts; the spatial model may be null.
    return std::make_shared<QVVGObjectModel>(importModel_, propertiesModel(), spatialModel());
}

std::shared_ptr<QVVGObjectPropertiesModel> QVVGObject::propertiesModel() const {
    return QVVGObjectPropertiesModel::modelFromVGObject(*this);
}

std::shared_ptr<QVQuadModel> QVVGObject::spatialModel() const {
    if (!quad_) return nullptr;
    return std::make_shared<QVQuadModel>(*quad_);
}

// A subclass has to override this, or its copies come out as plain QVVGObject instances.
std::shared_ptr<QVVGObject> QVVGObject::makeObjectWithLayer(std::shared_ptr<pf::Layer> layer) const {
    return std::make_shared<QVVGObject>(std::move(layer));
}

std::shared_ptr<QVVGObject> QVVGObject::copy() const {
    // Only the front layer is copied, since the new object's constructor builds its own root.
    // Frames are copied unchanged, so the copy passes the constructor's width check and the exact
    // comparison of aspect ratios below.
    auto layer = copyLayerTree(*frontLayer_, glm::mat3(1.0f), 1);
    auto copyOfSelf = makeObjectWithLayer(std::move(layer));
    MVAssert(copyOfSelf->aspectRatio() == aspectRatio(), "copyOfSelf.aspectRatio == self.aspectRatio");
    copyPropertiesToObject(*copyOfSelf);
    copyOfSelf->setQuad(quad_ ? quad_->copy() : nullptr);
    return copyOfSelf;
}

void QVVGObject::copyPropertiesToObject(QVVGObject& object) const {
    // The import model is shared by both objects, not cloned. The values go through the target's
    // setters, which also write the shadow to its root layer and empty its cache.
    object.setImportModel(importModel_);
    object.setComplexity(complexity_);
    object.setShadowOffsetX(shadowOffsetX());
    object.setShadowOffsetY(shadowOffsetY());
    object.setShadowBlurRadius(shadowBlurRadius());
    object.setShadowOpacity(shadowOpacity());
    object.setShadowColor(shadowColor());
    object.setStrokeColor(strokeColor());
    object.setStrokeWidth(strokeWidth());
    object.setBlendMode(blendMode());
    object.setOpacity(opacity());
}

// --- Layer copies

std::shared_ptr<pf::Layer> QVVGObject::createNewLayerFromLayer(const pf::Layer& layer) {
    // The cast also matches classes derived from ShapeLayer. copyLayerTree relies on this choice
    // when it casts the copy back to a shape layer.
    if (dynamic_cast<const pf::ShapeLayer*>(&layer)) return pf::ShapeLayer::make();
    return pf::Layer::make();
}

void QVVGObject::copyPropertiesFromLayer(const pf::Layer& from, pf::Layer& to) {
    to.setFrame(from.frame());
    to.setShadowColor(from.shadowColor());
    to.setShadowOpacity(from.shadowOpacity());
    to.setShadowPath(from.shadowPath());
    to.setShadowRadius(from.shadowRadius());
    to.setShadowOffset(from.shadowOffset());
}

void QVVGObject::copyPropertiesFromShapeLayer(const pf::ShapeLayer& from, pf::ShapeLayer& to,
                                              const glm::mat3& transform) {
    to.setFrame(from.frame());
    const pf::Point o = to.frame().origin;
    const float ox = static_cast<float>(o.x), oy = static_cast<float>(o.y);
    // Paths are relative to their layer's frame, the matrix is not: add the origin, transform,
    // subtract the origin. With origin (0.2, 0.1) and a matrix scaling by 100, the point (0.3, 0)
    // becomes (0.5, 0.1), then (50, 10), then (49.8, 9.9); the unchanged frame adds the origin
    // back when drawn.
    const glm::mat3 p = vgTranslationMatrix(-ox, -oy) * transform * vgTranslationMatrix(ox, oy);
    if (from.path()) to.setPath(MVCGPathCreateCopyByTransformingPath(*from.path(), p));
    to.setOpacity(from.opacity());
    to.setFillColor(from.fillColor());
    to.setStrokeColor(from.strokeColor());
    to.setLineWidth(from.lineWidth());
    // How the path is filled and stroked belongs to the drawing as much as its colours: an
    // even-odd hole would be filled, and caps, joins and dashes lost, without these.
    to.setFillRule(from.fillRule());
    to.setLineCap(from.lineCap());
    to.setLineJoin(from.lineJoin());
    to.setMiterLimit(from.miterLimit());
    to.setLineDashPattern(from.lineDashPattern());
    to.setLineDashPhase(from.lineDashPhase());
    to.setShadowColor(from.shadowColor());
    to.setShadowOpacity(from.shadowOpacity());
    to.setShadowPath(from.shadowPath());
    to.setShadowOffset(from.shadowOffset());
    to.setShadowRadius(from.shadowRadius());
}

std::shared_ptr<pf::Layer> QVVGObject::copyLayerTree(const pf::Layer& layer, const glm::mat3& transformation,
                                                     double scaling) {
    auto root = createNewLayerFromLayer(layer);
    // Holds the copies whose source layers are still to be visited, the next one at the back. This
    // works only while the traversal visits a layer before its sublayers, and these in order.
    std::vector<std::shared_ptr<pf::Layer>> stack{root};
    qv_inOrderTraverseEveryLayer(const_cast<pf::Layer&>(layer), [&](pf::Layer& source) {
        // The copy does not take over a layer's transform, so any other than the identity would be
        // lost.
        MVParameterAssert(source.transform().isIdentity(), "CATransform3DIsIdentity(layer.transform)");
        MVAssert(!stack.empty(), "stack.count");
        auto copy = stack.back();
        stack.pop_back();
        MVAssert(copy->sublayers().empty(), "copy.sublayers.count == 0");
        if (auto* sourceShape = dynamic_cast<const pf::ShapeLayer*>(&source)) {
            auto* copyShape = dynamic_cast<pf::ShapeLayer*>(copy.get());
            MVAssert(copyShape, "[copy isKindOfClass:[CAShapeLayer class]]");
            copyPropertiesFromShapeLayer(*sourceShape, *copyShape, transformation);
            // The matrix changes only the path, so the width is scaled separately and stays
            // independent of the quad's size.
            copyShape->setLineWidth(copyShape->lineWidth() * scaling);
            if (!copyShape->lineDashPattern().empty()) {
                // Pattern and phase scale together to keep the dashes in place along the line: at
                // scaling 2, dashes of 4 and 2 with phase 1 become 8 and 4 with phase 2.
                std::vector<double> dashes = copyShape->lineDashPattern();
                for (double& d : dashes) d *= scaling;
                copyShape->setLineDashPattern(std::move(dashes));
                copyShape->setLineDashPhase(copyShape->lineDashPhase() * scaling);
            }
        } else {
            copyPropertiesFromLayer(source, *copy);
            // A picture (an emoji of a text) follows the quad as the paths do.
            if (source.contents()) qvCopyPictureLayerThroughMatrix(source, *copy, transformation);
        }
        // Runs for both kinds of layer, and after the property copy, which would otherwise
        // overwrite the scaled values. At scaling 0.5 an offset of (10, -4) becomes (5, -2).
        const pf::Size offset = copy->shadowOffset();
        copy->setShadowOffset(pf::Size{offset.width * scaling, offset.height * scaling});
        copy->setShadowRadius(copy->shadowRadius() * scaling);
        std::vector<std::shared_ptr<pf::Layer>> added;
        for (const auto& sublayer : source.sublayers()) {
            auto made = createNewLayerFromLayer(*sublayer);
            copy->addSublayer(made);
            added.push_back(std::move(made));
        }
        // Pushed in reverse so that the first sublayer is taken next. For a root with A (holding
        // A1) and B, the copies are taken as root, A, A1, B.
        stack.insert(stack.end(), added.rbegin(), added.rend());
    });
    return root;
}

std::shared_ptr<pf::Layer> QVVGObject::copyLayerTree(const pf::Layer& layer, double scaling) {
    // An even scale about the origin, so paths grow along with their lines: at scaling 2, in a
    // layer with frame origin zero, (0.5, 0.25) moves to (1, 0.5) and a width of 3 becomes 6.
    glm::mat3 m(1.0f);
    m[0][0] = static_cast<float>(scaling);
    m[1][1] = static_cast<float>(scaling);
    return copyLayerTree(layer, m, scaling);
}
