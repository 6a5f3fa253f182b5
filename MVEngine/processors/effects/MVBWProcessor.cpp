/*
 * Turns a photo into a toned grey picture and shortens repeated partial or screen draws with two
 * caches of per-pixel results. Setters write uniforms and textures or mark the tone table, while
 * drawPartialOrScreenRect describes each draw by a grey key and a layer key. It compares these
 * with the previous draw's keys and with the keys of the cached contents, then tries the layer
 * cache, the grey cache and the base class's draw, in that order. A cache's key is cleared before
 * the cache is rewritten and set again afterwards, so a key that is present describes what its
 * texture holds.
 */
#include "MVEngine/processors/effects/MVBWProcessor.h"

#include <cmath>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVBWProcessorFsh.h"
#include "MVEngine/processors/effects/MVBWProcessorVsh.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"
#include "MVKit/MVAssert.h"

// The identity ramp is sampled once, with the same kLookUpTableSize points that setColorGradient
// uses, because colorMatrix blends the two tables element by element and needs them equal in size.
MVBWProcessor::MVBWProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                             const MVProgramFactory& factory)
    : MVFilmProcessor(MVBWProcessorVsh::source(), MVBWProcessorFsh::source(), std::move(input), std::move(output),
                      MVBWProcessorFsh::colorGradient(), MVBWProcessorFsh::frameTexture(), greyTexture(), factory),
      identityColorGradientMat_(MVColorGradient::identityGradient()->matWithSamplingPoints(kLookUpTableSize)) {
    // Runs in the body, when the base class and the identity table are both complete, so whatever
    // the reset reaches can use them.
    resetInputModel();
}

// The base class's verdict comes first and its error is passed on unchanged. A model whose
// "colorFilter" yields no vector passes here, since the sum is tested on a filter that was read.
pf::Status MVBWProcessor::checkStoredInputModel(const pf::Dictionary& model) const {
    if (auto base = MVFilmProcessor::checkStoredInputModel(model); !base) return base;
    const auto filter = model.get(pf::Value("colorFilter")).structValue<MVVector3>();
    if (filter && filter->x + filter->y + filter->z == 0)
        return pf::Error("com.quarvel.MVEngine", 1,
                         "the stored colour filter weighs nothing in sum, which would turn every grey black");
    return {};
}

void MVBWProcessor::describe(pf::ClassDescription<MVBWProcessor>& d) {
    d.property("colorGradient", &MVBWProcessor::colorGradient, &MVBWProcessor::setColorGradient)
        .property("defaultColorGradient", [](const MVBWProcessor&) { return defaultColorGradient(); })
        .property("frameTexture", &MVBWProcessor::frameTexture, &MVBWProcessor::setFrameTexture)
        .property("defaultFrameTexture", &MVBWProcessor::defaultFrameTexture);
}

// Weights may be negative, so a filter can sum to 0 without being (0, 0, 0): (1, -0.5, -0.5) does,
// while (1, -0.5, 0) sums to 0.5 and is accepted. Range and sum are both tested ahead of the line
// that stores the value.
void MVBWProcessor::setColorFilter(MVVector3 colorFilter) {
    changeValue("colorFilter", [&] {
        _verifyColorFilter(colorFilter);
        // A filter of no weight in sum turns every neutral grey black.
        if (colorFilter.x + colorFilter.y + colorFilter.z == 0)
            MVRaiseParameterAssertion("colorFilter.sum()", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                      "Black is not a valid color filter");
        _verifyAndSetColorFilter(colorFilter);
        // The weights go straight to the shader and leave the tone table unmarked. They also enter
        // the grey key, so a new filter misses both caches.
        setObjectForKeyedSubscript(valueWithMVVector3(colorFilter), MVBWProcessorFsh::colorFilter());
    });
}

void MVBWProcessor::setColorGradient(std::shared_ptr<MVColorGradient> colorGradient) {
    changeValue("colorGradient", [&] {
        // A stored model may carry none; it stands for the default ramp, not for an empty table.
        colorGradient_ = colorGradient ? std::move(colorGradient) : defaultColorGradient();
        // The ramp is sampled here and not in colorMatrix, so a ramp object altered in place shows
        // up only after it is set again. The table is replaced before the tone update is marked,
        // because that update blends from it.
        colorGradientMat_ = colorGradient_->matWithSamplingPoints(kLookUpTableSize);
        setNeedsToneLUTUpdate();
    });
}

// Blends byte by byte: at intensity 0.25 an identity entry of 200 and a toning entry of 100 give
// 200 x 0.75 + 100 x 0.25 = 175. Intensity 0 returns the identity ramp and 1 the toning ramp.
cv::Mat MVBWProcessor::colorMatrix() const {
    const double intensity = colorGradientIntensity();
    cv::Mat blend;
    cv::addWeighted(identityColorGradientMat_, 1.0 - intensity, colorGradientMat_, intensity, 0.0, blend, CV_8U);
    return blend;
}

// Creates the default on first use, which is why the member is mutable. This path fills the member
// alone; handing the texture to the shader and working out its aspect is done by setFrameTexture.
const std::shared_ptr<MVTexture>& MVBWProcessor::frameTexture() const {
    if (!frameTexture_) frameTexture_ = defaultFrameTexture();
    return frameTexture_;
}

void MVBWProcessor::setFrameTexture(std::shared_ptr<MVTexture> frameTexture) {
    changeValue("frameTexture", [&] {
        // None is replaced first, because the aspect computation below dereferences the texture.
        frameTexture_ = frameTexture ? std::move(frameTexture) : defaultFrameTexture();
        setAuxiliaryTexture(frameTexture_, MVBWProcessorFsh::frameTexture());
        updateAspectRatioWithFrameTexture(frameTexture_);
    });
}

bool MVBWProcessor::isValidFrameTexture(const std::shared_ptr<MVTexture>& frameTexture) const {
    return frameTexture && frameTexture->size().width == frameTexture->size().height;
}

// Frame and photo count as opposite when one ratio is above 1 and the other below. A 2 x 1 frame
// (r = 2) with a = 0.5 gives 2 x 0.5 = 1 and flip 1; with a = 1.5 it gives 1.5 / 2 = 0.75 and flip
// 0. A square frame never flips and passes a on unchanged. The uniforms hold for the aspectRatio()
// read here, so a new ratio needs another call.
void MVBWProcessor::updateAspectRatioWithFrameTexture(const std::shared_ptr<MVTexture>& frameTexture) {
    const double r = frameTexture->size().width / frameTexture->size().height;
    const double a = aspectRatio();
    const bool oppositeOrientation = (r > 1 && a < 1) || (r < 1 && a > 1);
    setObjectForKeyedSubscript(pf::Value(oppositeOrientation ? r * a : a / r), MVBWProcessorFsh::combinedAspectRatio());
    setObjectForKeyedSubscript(pf::Value(oppositeOrientation ? 1.0 : 0.0), MVBWProcessorFsh::flipFrameCoordinates());
}

// Extends the base class's list, so stages left out there stay out. The tests are for exact zero:
// an amplitude of 0.001 keeps the grain stage.
std::vector<std::string> MVBWProcessor::programDefinesForParameters() const {
    std::vector<std::string> defines = MVFilmProcessor::programDefinesForParameters();
    // Grain is measured from the neutral level: a neutral texture or a zero mixer adds nothing.
    const MVVector3 mixer = grainChannelMixer();
    if (grainAmplitude() == 0 || (mixer.x == 0 && mixer.y == 0 && mixer.z == 0) || hasDefaultGrainTexture())
        defines.emplace_back("MV_NO_GRAIN");
    if (frameWidth() == 0) defines.emplace_back("MV_NO_FRAME");
    // Without toning the tone is its own colour, whatever the fade: the second table read goes.
    if (colorRampIsGreyIdentity()) defines.emplace_back("MV_GREY_RAMP");
    return defines;
}

// --- The grey cache.

namespace {

// True for a rectangle such as (10, 0, 640, 480); false for one that starts at 10.5 or has a side
// below 1, so a cache is never created empty.
bool isWholePixels(const cv::Rect2d& rect) {
    return rect.width >= 1 && rect.height >= 1 && rect.x == std::floor(rect.x) && rect.y == std::floor(rect.y) &&
           rect.width == std::floor(rect.width) && rect.height == std::floor(rect.height);
}

// These names are added in one method and searched for or removed in another, so they are spelled
// once here.
const std::string kReadGreyCache = "MV_READ_GREY_CACHE";
const std::string kGreyRamp = "MV_GREY_RAMP";
const std::string kLayerTone = "MV_LAYER_TONE";

}  // namespace

// Returning none switches off both caches for the draw, because the layer key is built on this
// one.
std::optional<MVBWProcessor::GreyCacheKey> MVBWProcessor::greyCacheKeyForDraw(const RectDraw& draw) const {
    if (!specializesProgram()) return std::nullopt;
    const auto context = MVGLContext::currentContext();
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    if (!context || !primary) return std::nullopt;
    GreyCacheKey key;
    // The generation ID stands for the pixels: a source with another ID misses the cache even when
    // size and geometry are the same. The lookup with at() requires that a source texture is
    // already set.
    key.sourceGeneration = primary->singleRectDrawer()->uniformToTexture().at(kMVSourceTextureUniform)->generationID();
    key.detailsGeneration = detailsTextureGenerationID();
    key.structure = structure();
    key.colorFilter = colorFilter();
    key.targetRect = draw.targetRect;
    key.sourceRect = draw.sourceRect;
    key.framebufferSize = draw.framebufferSize;
    key.onScreen = !draw.fbo;
    // Part of the key because drawIntoCache picks the orientation of the cached rows by it; rows
    // written for one setting must not serve the other.
    key.renderingToScreen = context->renderingToScreen();
    // Drawn again at the origin of a texture of its size, a rectangle of whole pixels covers the
    // same pixels; a viewport is whole pixels.
    key.destination = draw.fbo ? draw.targetRect : context->currentViewport();
    if (!isWholePixels(key.destination)) return std::nullopt;
    return key;
}

// The toning ramp, its intensity and the fade are deliberately absent from this key: they are
// applied live over the cached layers, so dragging them still hits. Anything new that alters
// grain, vignette, frame or mask has to be added here, or a stale layer would be shown.
std::optional<MVBWProcessor::LayerCacheKey> MVBWProcessor::layerCacheKeyForDraw(const GreyCacheKey& grey) const {
    if (!cachesLayers_) return std::nullopt;
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    if (!primary) return std::nullopt;
    LayerCacheKey key;
    key.grey = grey;
    // The toning's own define is read live; the grey cache's comes from a draw before this one.
    for (const std::string& define : programDefines())
        if (define != kReadGreyCache && define != kGreyRamp) key.defines.push_back(define);
    const auto& uniforms = primary->program()->uniformValues();
    for (const char* name : {"grainChannelMixer", "grainAmplitude", "grainScaling", "vignetteIntensity", "frameWidth",
                             "combinedAspectRatio", "flipFrameCoordinates"}) {
        const auto value = uniforms.find(name);
        // A uniform that was never set is recorded as an empty value, so setting it later changes
        // the key.
        key.uniforms.emplace_back(name, value == uniforms.end() ? pf::Value() : value->second);
    }
    for (const char* name : {"grainTexture", "vignettingTexture", "frameTexture", kMVMaskableProgramMaskUniformName}) {
        const auto texture = auxiliaryTextures().find(name);
        if (texture == auxiliaryTextures().end() || !texture->second) continue;
        // Pointer and generation ID are both kept, so swapping a texture and rewriting one in
        // place each count as a change. The name tells apart one texture used in two roles.
        key.textures.emplace_back(name, texture->second.get(), texture->second->generationID());
    }
    key.vignetteSpread = vignetteSpread();
    key.vignetteCorner = vignetteCorner();
    key.vignetteTransition = vignetteTransition();
    // Filled in always; drawPartialOrScreenRect clears it when only the grey may be reused.
    key.tone = {brightness(), contrast(), exposure(), offset()};
    return key;
}

void MVBWProcessor::drawPartialOrScreenRect(const RectDraw& draw) {
    drewThroughLayerCache_ = false;
    const std::optional<GreyCacheKey> key = greyCacheKeyForDraw(draw);
    // Matching the cache's own key as well as the last draw's lets a draw return to the cached
    // state at once, even after a different draw in between.
    const bool repeats = cachesGrey_ && key && (key == greyCacheKey_ || key == lastDrawKey_);
    lastDrawKey_ = key;
    // The tone while the tone table repeats too, else the grey while the rest repeats.
    const std::optional<LayerCacheKey> toneKey = key ? layerCacheKeyForDraw(*key) : std::nullopt;
    std::optional<LayerCacheKey> layerKey;
    if (toneKey) {
        const auto withoutTone = [](LayerCacheKey k) {
            k.tone.clear();
            return k;
        };
        // Traced for a brightness drag with all else fixed: the first draw matches nothing and
        // takes the ordinary path. The second differs in tone but matches the last key without it,
        // so the grey is cached. The third equals the cached key without tone and just reads it.
        // In a toning drag the full key repeats, so the tone itself is cached.
        const LayerCacheKey greyKey = withoutTone(*toneKey);
        if (toneKey == layerCacheKey_ || toneKey == lastLayerDrawKey_)
            layerKey = toneKey;
        else if (greyKey == layerCacheKey_ || (lastLayerDrawKey_ && withoutTone(*lastLayerDrawKey_) == greyKey))
            layerKey = greyKey;
    }
    // Stored after the comparisons above, which need the previous draw's key, and before the early
    // return, so a draw through the cache counts as the previous one too.
    lastLayerDrawKey_ = toneKey;
    if (layerKey && drawThroughLayerCache(draw, *layerKey)) {
        drewThroughLayerCache_ = true;
        return;
    }
    // `repeats` implies that the key exists, so dereferencing it is valid. When the grey path
    // reports false, nothing has been drawn yet and the base class draws the whole effect.
    if (!repeats || !drawThroughGreyCache(draw, *key)) MVFilmProcessor::drawPartialOrScreenRect(draw);
}

MVProgramVariants& MVBWProcessor::plainPrograms() {
    if (!greyWriters_)
        greyWriters_ = std::make_shared<MVProgramVariants>(MVBWProcessorVsh::source(), MVBWProcessorFsh::source(),
                                                           MVGPUImageProcessor::programFactory()->copy());
    return *greyWriters_;
}

void MVBWProcessor::drawIntoCache(MVRectDrawer& writer, const std::shared_ptr<MVTexture>& cache, const RectDraw& draw,
                                  bool renderingToScreen) {
    const auto fbo = MVFbo::fboWithTexture(cache);
    if (draw.fbo) {
        // A target of (100, 50, 640, 480) is written at (0, 0, 640, 480): the cache is only as
        // large as the destination, so the offset has to go.
        const cv::Rect2d atOrigin(0, 0, draw.targetRect.width, draw.targetRect.height);
        writer.drawRect(atOrigin, fbo, draw.sourceRect);
        return;
    }
    // In the screen's orientation, so that the cache's rows are the screen's.
    const auto write = [&] {
        writer.drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect);
    };
    if (renderingToScreen)
        fbo->bindAndDrawOnScreen(write);
    else
        fbo->bindAndDraw(write);
}

void MVBWProcessor::drawGreyCache(const RectDraw& draw, const GreyCacheKey& key) {
    const cv::Size2d size = key.destination.size();
    if (!greyCache_ || greyCache_->size() != size) {
        // Drops this reference before allocating, so the old and the new texture need not exist
        // together.
        greyCache_.reset();
        greyCache_ = MVTexture::byteRGBATextureWithSize(size);
        // One cache texel belongs to one destination pixel; filtering could mix in its neighbours.
        greyCache_->setMinFilterInterpolation(MVTextureInterpolationNearest);
        greyCache_->setMagFilterInterpolation(MVTextureInterpolationNearest);
    }
    // Cleared until the write is done: if drawing throws, no key claims half-written contents.
    greyCacheKey_.reset();
    std::vector<std::string> defines{"MV_WRITE_GREY_CACHE"};
    if (structure() == 0) defines.emplace_back("MV_NO_STRUCTURE");
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    const std::shared_ptr<MVRectDrawer> writer = plainPrograms().drawerWithDefines(defines, *primary);
    drawIntoCache(*writer, greyCache_, draw, key.renderingToScreen);
    greyCacheKey_ = key;
}

void MVBWProcessor::drawLayerCache(const RectDraw& draw, const LayerCacheKey& key) {
    const cv::Size2d size = key.grey.destination.size();
    if (!layerCache_ || layerCache_->size() != size) {
        layerCache_.reset();
        layerCache_ = MVTexture::textureWithSize(size, MVGLPixelFormat(MVGLPixelFormatRGBA32Float), true);
        // Floats are read at texel centres; they need no filtering, which not every context has.
        layerCache_->setMinFilterInterpolation(MVTextureInterpolationNearest);
        layerCache_->setMagFilterInterpolation(MVTextureInterpolationNearest);
    }
    layerCacheKey_.reset();
    std::vector<std::string> defines{"MV_WRITE_LAYER_CACHE"};
    // The writer takes over the draw's own stage defines, so a stage left out of the effect is
    // left out of the cached layers as well.
    defines.insert(defines.end(), key.defines.begin(), key.defines.end());
    // Decides whether the tone or the grey is stored. The reader derives the same define from the
    // same key, so both agree on what the texture holds.
    if (!key.tone.empty()) defines.emplace_back(kLayerTone);
    if (auxiliaryTextures().contains(kMVMaskableProgramMaskUniformName)) defines.emplace_back("MV_LAYER_MASK");
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    const std::shared_ptr<MVRectDrawer> writer = plainPrograms().drawerWithDefines(defines, *primary);
    drawIntoCache(*writer, layerCache_, draw, key.grey.renderingToScreen);
    layerCacheKey_ = key;
}

bool MVBWProcessor::drawThroughLayerCache(const RectDraw& draw, const LayerCacheKey& key) {
    const auto context = MVGLContext::currentContext();
    const auto primary = std::dynamic_pointer_cast<MVRectDrawer>(drawer());
    if (!context || !primary || !context->canRenderToFloatTextures()) return false;
    std::vector<std::string> defines{"MV_READ_LAYER_CACHE"};
    const std::vector<std::string>& current = programDefines();
    // Read from the current defines and not from the key, since the ramp may become or stop being
    // the identity while the cached layers stay valid.
    if (std::find(current.begin(), current.end(), kGreyRamp) != current.end()) defines.push_back(kGreyRamp);
    if (!key.tone.empty()) defines.push_back(kLayerTone);
    const std::shared_ptr<MVRectDrawer> reader = plainPrograms().drawerWithDefines(defines, *primary);
    // Tested before the cache is written, so a program that cannot read it costs no float texture.
    if (!reader->program()->containsUniform(MVBWProcessorFsh::layerCache())) return false;
    if (key != layerCacheKey_) drawLayerCache(draw, key);
    reader->setAuxiliaryTexture(layerCache_, MVBWProcessorFsh::layerCache());
    const cv::Size2d size = layerCache_->size();
    reader->setUniform(MVBWProcessorFsh::layerCacheOrigin(),
                       valueWithMVVector2({float(key.grey.destination.x), float(key.grey.destination.y)}));
    reader->setUniform(MVBWProcessorFsh::layerCacheTexelSize(),
                       valueWithMVVector2({float(1 / size.width), float(1 / size.height)}));
    // The source rectangle goes in unscaled, unlike in drawThroughGreyCache, because here the
    // photo stays the source texture and the cache is an auxiliary one.
    if (draw.fbo)
        reader->drawRect(draw.targetRect, draw.fbo, draw.sourceRect);
    else
        reader->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, draw.sourceRect);
    return true;
}
bool MVBWProcessor::drawThroughGreyCache(const RectDraw& draw, const GreyCacheKey& key) {
    // Without the define a draw before this one in the same pass may have added.
    std::vector<std::string> ordinary = programDefines();
    std::erase(ordinary, kReadGreyCache);
    std::vector<std::string> defines = ordinary;
    defines.push_back(kReadGreyCache);
    // Must come before drawingDrawer(), which is then checked for a program that has the cache's
    // uniforms.
    setProgramDefines(std::move(defines));
    const auto drawing = std::dynamic_pointer_cast<MVRectDrawer>(drawingDrawer());
    // A factory that makes no variants leaves the full program, which reads the source itself.
    if (!drawing || !drawing->program()->containsUniform(MVBWProcessorFsh::greyCacheOrigin())) {
        // Puts the defines back so that the ordinary draw that follows does not ask for a cache
        // read.
        setProgramDefines(ordinary);
        return false;
    }
    if (key != greyCacheKey_) drawGreyCache(draw, key);
    // The drawer places texture coordinates in its source's pixels: the source rectangle in the
    // cache's pixels keeps them the photo's.
    const cv::Size2d source = drawing->singleRectDrawer()->uniformToTexture().at(kMVSourceTextureUniform)->size();
    const cv::Size2d size = greyCache_->size();
    const double sx = size.width / source.width, sy = size.height / source.height;
    // With a 4000 x 3000 source and a 1000 x 750 cache both scales are 0.25, and a source
    // rectangle of (400, 0, 2000, 1500) becomes (100, 0, 500, 375), the same fractions of the
    // texture.
    const cv::Rect2d sourceRect(draw.sourceRect.x * sx, draw.sourceRect.y * sy, draw.sourceRect.width * sx,
                                draw.sourceRect.height * sy);
    // Replaces the drawer's source, so the photo's size has to be read before this.
    drawing->setSourceTexture(greyCache_);
    // The key is set at this point: either it matched above or drawGreyCache has just stored it.
    drawing->setUniform(MVBWProcessorFsh::greyCacheOrigin(),
                        valueWithMVVector2({float(greyCacheKey_->destination.x), float(greyCacheKey_->destination.y)}));
    drawing->setUniform(MVBWProcessorFsh::greyCacheTexelSize(),
                        valueWithMVVector2({float(1 / size.width), float(1 / size.height)}));
    if (draw.fbo)
        drawing->drawRect(draw.targetRect, draw.fbo, sourceRect);
    else
        drawing->drawRectInFramebufferWithSize(draw.targetRect, draw.framebufferSize, sourceRect);
    return true;
}
