#include "app/vg/rendering/QVVGRenderProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGBaseProcessor.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/PixelConversion.h"

namespace {

// Cleared under a state of its own: a clear writes through the context's colour mask, which the
// owner of the context may have left narrowed.
void qvClearToTransparent(MVTexture& texture) {
    MVRenderState::replace().executeInScope([&] { texture.clearWithColor(MVVector4{0, 0, 0, 0}); });
}

std::shared_ptr<MVTexture> clearedRGBATexture(cv::Size2d size) {
    auto texture = MVTexture::byteRGBATextureWithSize(size);
    qvClearToTransparent(*texture);
    return texture;
}

// Replaces a byte RGBA texture by what `draw` draws over transparency. The drawing starts from a
// transparent surface in Cairo's own words, so the texture is not read back and only the result is
// converted, once, before it is uploaded: the same bytes as drawing over the texture cleared.
void qvReplaceWithDrawingOverTransparency(MVTexture& texture, const std::function<void(pf::BitmapContext&)>& draw) {
    MVAssert(texture.matType() == CV_8UC4, "Drawn textures hold byte RGBA");
    const int width = texture.width(), height = texture.height();
    cv::Mat pixels(height, width, CV_8UC4);
    {
        auto made = pf::BitmapContext::makeDirect(width, height);
        MVAssert(made.ok(), "Failed creating bitmap context: %s", made.error().description().c_str());
        pf::BitmapContext& context = **made;
        draw(context);
        context.flush();
        pf::convertCairoToBitmap(context.data(), context.bytesPerRow(), pixels.data, pixels.step[0],
                                 pf::BitmapFormat::PremultipliedRGBA8, width, height);
    }
    texture.setFillColor(MVVector4::null());
    texture.load(pixels);
}

}  // namespace

QVVGRenderProcessor::QVVGRenderProcessor(Passkey, std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> backMask,
                                         std::shared_ptr<MVTexture> output, Providers providers,
                                         cv::Size2d framebufferSize,
                                         const std::shared_ptr<QVVGRenderProcessor>& previous)
    : back_(std::move(back)), backMask_(std::move(backMask)), output_(std::move(output)) {
    MVParameterAssert(back_ && backMask_ && output_, "Render processor textures cannot be nil");
    MVParameterAssert(back_->size() == output_->size(), "Back size (%g, %g) must equal output size (%g, %g)",
                      back_->size().width, back_->size().height, output_->size().width, output_->size().height);
    for (const auto& provider : providers) MVParameterAssert(provider && provider->vgObject(), "Providers need objects");
    setMvViewFramebufferSize(framebufferSize);
    useInternalDataOfProcessor(previous.get());
    providers_ = std::move(providers);
    defaultModificationModels_ = objectModificationModels();
}

QVVGRenderProcessor::~QVVGRenderProcessor() = default;

void QVVGRenderProcessor::finishCreation(const std::shared_ptr<QVVGRenderProcessor>& previous) {
    std::vector<std::shared_ptr<pf::Object>> objects(providers_.begin(), providers_.end());
    objectsHandler_ = QVVGProcessorObjectsHandler::make(std::move(objects));
    objectsHandler_->setVgObjectsRerenderDelegate(
        std::dynamic_pointer_cast<QVVGRenderProcessor>(shared_from_this()));
    // Observers of "activeVGObject", and of the keys derived from it, hear of every change of the
    // handler's active object.
    std::weak_ptr<pf::Object> weakSelf = shared_from_this();
    activeObjectObservation_ = std::make_unique<pf::Observation>(
        objectsHandler_->observe("activeObject", pf::ObservingOptions::None, [weakSelf](const pf::KeyValueChange&) {
            if (const auto self = std::dynamic_pointer_cast<QVVGRenderProcessor>(weakSelf.lock()))
                self->changeValue("activeVGObject", [] {});
        }));
    resetInputModel();
    useRelevantPartsOfImportModelOfProcessor(previous.get());
    setNeedsRerendingAllObjects();
}

void QVVGRenderProcessor::describe(pf::ClassDescription<QVVGRenderProcessor>& d) {
    d.property(
         "objectPermutation",
         [](const QVVGRenderProcessor& p) {
             pf::Array values;
             for (std::uint64_t index : p.objectPermutation()) values.emplace_back(index);
             return values;
         },
         [](QVVGRenderProcessor& p, const pf::Array& values) { p.setObjectPermutation(values); })
        .property("defaultObjectPermutation", &QVVGRenderProcessor::defaultObjectPermutation)
        .property(
            "objectModificationModels",
            [](const QVVGRenderProcessor& p) {
                pf::Array values;
                for (const auto& model : p.objectModificationModels()) values.emplace_back(model);
                return values;
            },
            [](QVVGRenderProcessor& p, const pf::Array& values) { p.setObjectModificationModels(values); })
        .property("defaultObjectModificationModels", &QVVGRenderProcessor::defaultObjectModificationModels)
        .property(
            "globalBlendMode", [](const QVVGRenderProcessor& p) { return p.globalBlendMode().value(); },
            [](QVVGRenderProcessor& p, std::uint64_t mode) { p.setGlobalBlendMode(QVVGObjectBlendMode(mode)); })
        .property("defaultGlobalBlendMode",
                  [](const QVVGRenderProcessor& p) { return p.defaultGlobalBlendMode().value(); })
        .property("objectsHandler", [](const QVVGRenderProcessor& p) { return p.objectsHandler(); })
        .property("activeVGObject", [](const QVVGRenderProcessor& p) { return p.activeVGObject(); });
}

// --- Processing.

void QVVGRenderProcessor::process() {
    preprocessUsingRenderMode(QVVGRenderModeContent);
    contentResMixer_->process();
}

bool QVVGRenderProcessor::activeObjectIsComplex() const {
    const auto object = activeVGObject();
    return object && object->complexity() && *object->complexity() == QVVGObjectComplexity(QVVGObjectComplexityComplex);
}

void QVVGRenderProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    screenFrameRect_ = outputRect;
    const bool complex = activeObjectIsComplex();
    if (complex && noPreviewRendering_) {
        preprocessUsingRenderMode(QVVGRenderModeScreenComplexNoPreview);
        noPreviewRendering_ = false;
        rerenderActive_ = true;
    } else {
        preprocessUsingRenderMode(complex ? QVVGRenderModeScreenComplex : QVVGRenderModeScreenSimple);
    }
    updateScreenBackIfNeeded();
    screenResMixer_->processToFramebufferWithSize(size, outputRect);
}

void QVVGRenderProcessor::drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) {
    if (!overlayProcessor_) return;
    overlayProcessor_->processToFramebufferWithSize(
        cv::Size2d(framebufferSize.width, framebufferSize.height),
        cv::Rect2d(outputRect.origin.x, outputRect.origin.y, outputRect.size.width, outputRect.size.height));
}

void QVVGRenderProcessor::setInputModel(const pf::Dictionary& model) {
    MVImageProcessor::setInputModel(model);
    setNeedsRerendingAllObjects();
}

void QVVGRenderProcessor::preprocessUsingRenderMode(QVVGRenderMode mode) {
    lastRenderMode_ = mode;
    setupProcessorsAndTexturesIfNeeded();
    clearTexturesUsedInRenderMode(mode);
    const auto active = activeVGObject();
    const std::shared_ptr<MVQuad> renderQuad = active ? renderQuadForVGObject(*active) : nullptr;
    renderInactiveVGObjectsForRenderMode(mode);
    if (active) renderActiveVGObjectUsingRenderMode(mode, renderQuad);
    setPlacementUsingRenderMode(mode, renderQuad);
}

void QVVGRenderProcessor::clearTexturesUsedInRenderMode(QVVGRenderMode mode) {
    // The inactive cache, when redrawn, is replaced whole.
    switch (mode) {
        case QVVGRenderModeContent:
            qvClearToTransparent(*output_);
            break;
        case QVVGRenderModeScreenSimple:
        case QVVGRenderModeScreenComplexNoPreview:
            qvClearToTransparent(*screenResFront_);
            break;
        case QVVGRenderModeScreenComplex:
            if (rerenderActive_) qvClearToTransparent(*screenResFront_);
            break;
    }
}

void QVVGRenderProcessor::renderInactiveVGObjectsForRenderMode(QVVGRenderMode mode) {
    if (mode == QVVGRenderModeContent) {
        if (!rerenderInactiveContent_) return;
        renderInactiveVGObjectsInto(*inactiveContentResTexture_,
                                    cv::Rect2d(0, 0, back_->size().width, back_->size().height));
        rerenderInactiveContent_ = false;
        return;
    }
    // A frame that shows nothing leaves the cache as it is.
    if (!(screenFrameRect_.width > 0) || !(screenFrameRect_.height > 0)) return;
    if (!rerenderInactiveScreen_ && screenFrameRect_ == inactiveScreenResRect_) return;
    renderInactiveVGObjectsInto(*inactiveScreenResTexture_, screenFrameRect_);
    inactiveScreenResRect_ = screenFrameRect_;
    screenResMixer_->setMiddleRect(screenFrameRect_);
    rerenderInactiveScreen_ = false;
}

void QVVGRenderProcessor::renderInactiveVGObjectsInto(MVTexture& texture, const cv::Rect2d& contentRect) {
    const auto active = activeObject();
    const auto objects = objectsHandler_->objects();
    // Content pixels to texture pixels; at content resolution exactly the identity, so that the
    // objects' render caches serve.
    const double kx = texture.width() / contentRect.width, ky = texture.height() / contentRect.height;
    const bool identity = kx == 1 && ky == 1 && contentRect.x == 0 && contentRect.y == 0;
    qvReplaceWithDrawingOverTransparency(texture, [&](pf::BitmapContext& context) {
        for (const auto& object : objects) {
            if (object == active) continue;
            const auto control = std::dynamic_pointer_cast<QVVGControlObject>(object);
            const auto vgObject = control ? control->vgObject() : nullptr;
            if (!vgObject) continue;
            auto quad = renderQuadForVGObject(*vgObject);
            if (!quad) continue;
            if (!identity) {
                MVQuadCorners corners = quad->corners();
                for (auto& corner : corners)
                    corner = pf::Point{(corner.x - contentRect.x) * kx, (corner.y - contentRect.y) * ky};
                quad = MVQuad::safeQuadWithCorners(corners);
                if (!quad) continue;
            }
            vgObject->renderInContext(context, quad, identity ? 1 : kx);
        }
    });
}

void QVVGRenderProcessor::renderActiveVGObjectUsingRenderMode(QVVGRenderMode mode,
                                                              const std::shared_ptr<MVQuad>& renderQuad) {
    MVAssert(activeVGObject(), "Drawing the active object needs one");
    switch (mode) {
        case QVVGRenderModeContent:
            if (!renderQuad) break;
            // The output was cleared for this pass.
            if (output_->matType() == CV_8UC4)
                qvReplaceWithDrawingOverTransparency(*output_, [&](pf::BitmapContext& context) {
                    activeVGObject()->renderInContext(context, renderQuad, 1);
                });
            else
                activeVGObject()->renderIntoTexture(*output_, renderQuad, 1);
            break;
        case QVVGRenderModeScreenSimple:
        case QVVGRenderModeScreenComplexNoPreview:
            renderSimpleVGObjectInScreenResolutionWithQuad(renderQuad);
            break;
        case QVVGRenderModeScreenComplex:
            renderComplexVGObjectInScreenResolution();
            break;
    }
}

void QVVGRenderProcessor::renderComplexVGObjectInScreenResolution() {
    if (!rerenderActive_) return;
    const auto object = activeVGObject();
    const double shadowOpacity = object->shadowOpacity(), strokeWidth = object->strokeWidth();
    object->setShadowOpacity(0);
    object->setStrokeWidth(0);
    const cv::Size2d size = screenResFront_->size();
    object->renderIntoTexture(*screenResFront_, MVQuad::quadFromRect(pf::Rect::make(0, 0, size.width, size.height)), 1);
    object->setShadowOpacity(shadowOpacity);
    object->setStrokeWidth(strokeWidth);
    rerenderActive_ = false;
}

void QVVGRenderProcessor::renderSimpleVGObjectInScreenResolutionWithQuad(const std::shared_ptr<MVQuad>& renderQuad) {
    const auto provider = visibleContentRectProvider();
    if (!renderQuad || !provider) return;
    const cv::Rect2d visible = provider->visibleContentRect();
    const cv::Size2d front = screenResFront_->size();
    const double scale = provider->contentScaleFactor();
    if (!(visible.width > 0) || !(scale > 0)) return;
    MVQuadCorners corners = renderQuad->corners();
    for (auto& corner : corners) {
        const pf::Point view = provider->convertPointFromContentToView(corner);
        corner = pf::Point{view.x * scale, view.y * scale};
    }
    const auto quad = MVQuad::safeQuadWithCorners(corners);
    if (!quad) return;
    activeVGObject()->renderIntoTexture(*screenResFront_, quad, front.width / visible.width);
}

void QVVGRenderProcessor::setPlacementUsingRenderMode(QVVGRenderMode mode, const std::shared_ptr<MVQuad>& renderQuad) {
    switch (mode) {
        case QVVGRenderModeContent:
            break;
        case QVVGRenderModeScreenSimple:
        case QVVGRenderModeScreenComplexNoPreview: {
            const auto provider = visibleContentRectProvider();
            if (!provider) break;
            const cv::Rect2d r = provider->visibleContentRect();
            const cv::Size2d f = screenResFront_->size();
            const double k = std::max(r.width / f.width, r.height / f.height);
            const double w = std::round(f.width * k), h = std::round(f.height * k);
            if (const auto quad = MVQuad::quadFromRect(
                    pf::Rect::make(r.x + r.width * 0.5 - w * 0.5, r.y + r.height * 0.5 - h * 0.5, w, h)))
                screenResMixer_->setFrontQuad(quad);
            break;
        }
        case QVVGRenderModeScreenComplex:
            screenResMixer_->setFrontQuad(renderQuad);
            break;
    }
}

// --- Lazy set-up and hand-over.

void QVVGRenderProcessor::setupProcessorsAndTexturesIfNeeded() {
    if (overlayProcessor_) {
        MVAssert(inactiveContentResTexture_ && inactiveScreenResTexture_ && contentResMixer_ && screenResFront_ &&
                     screenResMixer_,
                 "A set-up render processor lacks a texture or mixer");
        return;
    }
    overlayProcessor_ = std::make_shared<MVMaskOverlayProcessor>(output_, backMask_, output_);
    if (maskColorIsSet()) overlayProcessor_->setMaskColor(maskColor());
    inactiveContentResTexture_ = clearedRGBATexture(back_->size());
    contentResMixer_ = createMixer(nullptr, back_, inactiveContentResTexture_, output_);
    contentResMixer_->setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, back_->size().width, back_->size().height)));
    createScreenResFrontAndMixer();
    applyGlobalsToMixers();
}

void QVVGRenderProcessor::createScreenResFrontAndMixer() {
    MVAssert(framebufferSize_.width > 0 && framebufferSize_.height > 0, "The screen front needs a framebuffer size");
    if (!screenResFront_ || screenResFront_->size() != framebufferSize_) {
        screenResFront_ = clearedRGBATexture(framebufferSize_);
        rerenderActive_ = true;
    }
    if (!inactiveScreenResTexture_ || inactiveScreenResTexture_->size() != framebufferSize_) {
        inactiveScreenResTexture_ = clearedRGBATexture(framebufferSize_);
        rerenderInactiveScreen_ = true;
    }
    pf::Dictionary model;
    if (screenResMixer_) model = screenResMixer_->inputModel();
    updateScreenBackIfNeeded();
    screenResMixer_ =
        createMixer(screenResMixer_ ? &model : nullptr, screenBack_, inactiveScreenResTexture_, screenResFront_);
    // The cache's rectangle is not part of the mixer's input model.
    if (inactiveScreenResRect_.width > 0 && inactiveScreenResRect_.height > 0)
        screenResMixer_->setMiddleRect(inactiveScreenResRect_);
}

void QVVGRenderProcessor::updateScreenBackIfNeeded() {
    if (screenBack_ && screenBackGeneration_ == back_->generationID()) return;
    const cv::Size2d size = back_->size();
    const int levels = static_cast<int>(std::floor(std::log2(std::max({size.width, size.height, 1.0}))));
    // Made once; a changed back is copied into the same texture, which the screen mixer reads.
    if (!screenBack_) {
        screenBack_ = MVGLTexture::makeWithMaxMipmapLevel(size, back_->pixelFormat(), levels);
        screenBack_->setMinFilterInterpolation(MVTextureInterpolationLinearMipmapLinear);
        screenBack_->setMagFilterInterpolation(MVTextureInterpolationLinear);
    }
    const cv::Rect2d whole(cv::Point2d(), size);
    auto copier = MVRectDrawer::drawerWithSourceTexture(back_);
    copier->setRenderState(MVRenderState::replace());
    back_->executeAndPreserveParameters([&] {
        back_->setMinFilterInterpolation(MVTextureInterpolationNearest);
        back_->setMagFilterInterpolation(MVTextureInterpolationNearest);
        copier->drawRect(whole, MVFboPool::currentPool()->fboWithTexture(screenBack_), whole);
    });
    screenBack_->generateMipmapLevels();
    screenBackGeneration_ = back_->generationID();
}

std::shared_ptr<QVVGBaseProcessor> QVVGRenderProcessor::createMixer(const pf::Dictionary* model,
                                                                    std::shared_ptr<MVTexture> back,
                                                                    std::shared_ptr<MVTexture> middle,
                                                                    std::shared_ptr<MVTexture> front) {
    MVAssert(backMask_, "Mixers need the mask");
    auto mixer = std::make_shared<QVVGBaseProcessor>(std::move(back), std::move(middle), std::move(front), backMask_,
                                                     output_);
    if (model) mixer->setInputModel(*model);
    return mixer;
}

void QVVGRenderProcessor::applyGlobalsToMixers() {
    for (const auto& mixer : {contentResMixer_, screenResMixer_}) {
        if (!mixer) continue;
        mixer->setBlendMode(globalBlendMode_.value());
        mixer->setOpacity(globalOpacity());
    }
}

void QVVGRenderProcessor::useInternalDataOfProcessor(QVVGRenderProcessor* previous) {
    MVAssert(previous != this, "A render processor cannot take over its own data");
    if (!previous || hasBeenLazilyInitialized() || !previous->hasBeenLazilyInitialized()) return;
    // The mixers read the previous processor's textures: they serve only the same textures.
    if (previous->back_ != back_ || previous->backMask_ != backMask_ || previous->output_ != output_ ||
        previous->framebufferSize_ != framebufferSize_)
        return;
    overlayProcessor_ = std::move(previous->overlayProcessor_);
    inactiveContentResTexture_ = std::move(previous->inactiveContentResTexture_);
    inactiveScreenResTexture_ = std::move(previous->inactiveScreenResTexture_);
    inactiveScreenResRect_ = previous->inactiveScreenResRect_;
    contentResMixer_ = std::move(previous->contentResMixer_);
    screenResFront_ = std::move(previous->screenResFront_);
    screenResMixer_ = std::move(previous->screenResMixer_);
    screenBack_ = std::move(previous->screenBack_);
    screenBackGeneration_ = previous->screenBackGeneration_;
    previous->overlayProcessor_ = nullptr;
    previous->inactiveContentResTexture_ = nullptr;
    previous->inactiveScreenResTexture_ = nullptr;
    previous->contentResMixer_ = nullptr;
    previous->screenResFront_ = nullptr;
    previous->screenResMixer_ = nullptr;
    previous->screenBack_ = nullptr;
}

void QVVGRenderProcessor::useRelevantPartsOfImportModelOfProcessor(const QVVGRenderProcessor* previous) {
    if (!previous) return;
    setGlobalBlendMode(previous->globalBlendMode());
    setGlobalOpacity(previous->globalOpacity());
    if (previous->maskColorIsSet()) setMaskColor(previous->maskColor());
}

// --- Input model.

std::vector<std::uint64_t> QVVGRenderProcessor::objectPermutation() const {
    std::vector<std::uint64_t> permutation;
    if (!objectsHandler_) return permutation;
    for (const auto& object : objectsHandler_->objects()) {
        const auto control = std::dynamic_pointer_cast<QVVGControlObject>(object);
        const auto vgObject = control ? control->vgObject() : nullptr;
        const auto found = std::find_if(providers_.begin(), providers_.end(),
                                        [&](const auto& provider) { return provider->vgObject() == vgObject; });
        MVAssert(found != providers_.end(), "An object of the handler has no provider");
        permutation.push_back(static_cast<std::uint64_t>(found - providers_.begin()));
    }
    MVAssert(permutation.size() == providers_.size(), "The handler holds %zu objects for %zu providers",
             permutation.size(), providers_.size());
    return permutation;
}

pf::Array QVVGRenderProcessor::defaultObjectPermutation() const {
    pf::Array values;
    for (std::size_t i = 0; i < providers_.size(); ++i) values.emplace_back(static_cast<std::uint64_t>(i));
    return values;
}

void QVVGRenderProcessor::setObjectPermutation(const pf::Array& permutation) {
    const std::size_t n = providers_.size();
    if (permutation.size() != n) {
        MVLogError("Object order of %zu entries refused for %zu objects", permutation.size(), n);
        return;
    }
    std::vector<bool> seen(n, false);
    std::vector<std::shared_ptr<pf::Object>> copies;
    for (const pf::Value& entry : permutation) {
        const bool integral = entry.isInteger() && entry.type() != pf::Value::Type::Bool;
        if (!integral || (entry.type() == pf::Value::Type::Int && entry.intValue() < 0) || entry.uintValue() >= n ||
            seen[entry.uintValue()]) {
            MVLogError("Object order refused: it is not a permutation of 0 to %zu", n == 0 ? 0 : n - 1);
            return;
        }
        seen[entry.uintValue()] = true;
        copies.push_back(providers_[entry.uintValue()]->copy());
    }
    objectsHandler_->replaceObjectsWithObjects(copies);
}

std::vector<std::shared_ptr<QVVGObjectModificationModel>> QVVGRenderProcessor::objectModificationModels() const {
    std::vector<std::shared_ptr<QVVGObjectModificationModel>> models;
    for (const auto& provider : providers_)
        models.push_back(QVVGObjectModificationModel::modelFromVGObject(*provider->vgObject()));
    return models;
}

pf::Array QVVGRenderProcessor::defaultObjectModificationModels() const {
    pf::Array values;
    for (const auto& model : defaultModificationModels_) values.emplace_back(model);
    return values;
}

void QVVGRenderProcessor::setObjectModificationModels(const pf::Array& models) {
    const std::size_t n = providers_.size();
    if (models.size() != n) {
        MVLogError("%zu object models refused for %zu objects", models.size(), n);
        return;
    }
    std::vector<std::shared_ptr<QVVGObjectModificationModel>> typed;
    for (const pf::Value& value : models) {
        auto model = value.objectAs<QVVGObjectModificationModel>();
        if (!model || !model->propertiesModel() || !model->spatialModel()) {
            MVLogError("Object models refused: an entry is not a complete object modification model");
            return;
        }
        typed.push_back(std::move(model));
    }
    // Applied all or none: a model an object refuses puts every object back.
    const auto current = objectModificationModels();
    for (std::size_t i = 0; i < n; ++i) {
        const pf::Status status = typed[i]->applyToVGObject(*providers_[i]->vgObject());
        if (!status.ok()) {
            MVLogError("Object models refused: %s", status.error().description().c_str());
            for (std::size_t j = 0; j <= i; ++j) static_cast<void>(current[j]->applyToVGObject(*providers_[j]->vgObject()));
            synchronizeControlQuads();
            return;
        }
    }
    synchronizeControlQuads();
}

void QVVGRenderProcessor::synchronizeControlQuads() {
    auto synchronize = [](const std::shared_ptr<pf::Object>& object) {
        const auto control = std::dynamic_pointer_cast<QVVGControlObject>(object);
        if (!control || !control->vgObject() || !control->vgObject()->quad() || !control->quad()) return;
        control->quad()->updateWithCorners(control->vgObject()->quad()->corners());
    };
    for (const auto& provider : providers_) synchronize(provider);
    if (objectsHandler_)
        for (const auto& object : objectsHandler_->objects()) synchronize(object);
}

void QVVGRenderProcessor::setGlobalBlendMode(QVVGObjectBlendMode mode) {
    changeValue("globalBlendMode", [&] {
        globalBlendMode_ = mode;
        if (!contentResMixer_ || !screenResMixer_) return;
        MVAssert(contentResMixer_->blendMode() == screenResMixer_->blendMode(), "The mixers differ in blend mode");
        if (contentResMixer_->blendMode() == mode.value()) return;
        contentResMixer_->setBlendMode(mode.value());
        screenResMixer_->setBlendMode(mode.value());
    });
}

void QVVGRenderProcessor::setGlobalOpacity(double opacity) {
    changeValue("globalOpacity", [&] {
        _verifyAndSetGlobalOpacity(opacity);
        if (!contentResMixer_ || !screenResMixer_) return;
        MVAssert(contentResMixer_->opacity() == screenResMixer_->opacity(), "The mixers differ in opacity");
        if (contentResMixer_->opacity() == opacity) return;
        contentResMixer_->setOpacity(opacity);
        screenResMixer_->setOpacity(opacity);
    });
}

void QVVGRenderProcessor::setMaskColor(MVVector4 color) {
    changeValue("maskColor", [&] {
        _verifyAndSetMaskColor(color);
        if (overlayProcessor_) overlayProcessor_->setMaskColor(color);
    });
}

// --- Objects.

std::shared_ptr<QVProcessorObjectsHandler> QVVGRenderProcessor::objectsHandler() const {
    return objectsHandler_;
}

std::shared_ptr<QVVGControlObject> QVVGRenderProcessor::activeObject() const {
    return objectsHandler_ ? std::dynamic_pointer_cast<QVVGControlObject>(objectsHandler_->activeObject()) : nullptr;
}

std::shared_ptr<QVVGObject> QVVGRenderProcessor::activeVGObject() const {
    const auto active = activeObject();
    return active ? active->vgObject() : nullptr;
}

std::size_t QVVGRenderProcessor::indexOfActiveVGObject() const {
    if (!activeObject()) return npos;
    const auto permutation = objectPermutation();
    return permutation.empty() ? npos : static_cast<std::size_t>(permutation.back());
}

void QVVGRenderProcessor::setNeedsRerendingAllObjects() {
    rerenderActive_ = true;
    setNeedsRerendingInactiveObjects();
}

void QVVGRenderProcessor::setNeedsRerendingActiveObject() {
    rerenderActive_ = true;
}

void QVVGRenderProcessor::setNeedsRerendingInactiveObjects() {
    rerenderInactiveContent_ = true;
    rerenderInactiveScreen_ = true;
}

// --- Geometry and sizes.

std::shared_ptr<MVQuad> QVVGRenderProcessor::renderQuadForInputQuad(const std::shared_ptr<const MVQuad>& quad) const {
    return quad ? quad->copyWithScaling(renderQuadInset()) : nullptr;
}

std::shared_ptr<MVQuad> QVVGRenderProcessor::inputQuadForRenderQuad(const std::shared_ptr<const MVQuad>& quad) const {
    return quad ? quad->copyWithScaling(1 / renderQuadInset()) : nullptr;
}

std::shared_ptr<MVQuad> QVVGRenderProcessor::renderQuadForVGObject(const QVVGObject& object) const {
    return renderQuadForInputQuad(object.quad());
}

void QVVGRenderProcessor::setMvViewFramebufferSize(cv::Size2d size) {
    MVParameterAssert(size.width > 0 && size.height > 0, "Framebuffer size (%g, %g) must be positive", size.width,
                      size.height);
    const bool changed = size != framebufferSize_;
    framebufferSize_ = size;
    if (changed && hasBeenLazilyInitialized()) createScreenResFrontAndMixer();
}

cv::Size2d QVVGRenderProcessor::backSize() const {
    return back_->size();
}

cv::Size2d QVVGRenderProcessor::outputSize() const {
    return output_->size();
}
