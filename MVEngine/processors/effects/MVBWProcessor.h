#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MVEngine/processors/effects/MVFilmProcessor.h"

class MVColorGradient;
class MVProgramVariants;
class MVRectDrawer;

// A black-and-white version of a photo in one GPU pass: the film machinery (tone table, details,
// grain, vignette, frame width) plus a colour filter that forms the grey value, a frame texture
// placed to the photo's aspect, and a toning ramp blended with the black-to-white ramp on the CPU
// by its intensity. Even the default model turns the photo grey, so it is not a passthrough.
//
// Subclasses that mask the effect hand their program factory to the constructor and add their
// auxiliary textures afterwards.
//
// A slider drag of anything but the grey value (tone, toning, grain, vignette, frame) redraws the
// same destination pixels with the same grey before toning. When a partial or on-screen draw
// repeats the previous draw's grey key (source contents, structure, colour filter, geometry), the
// grey of its destination pixels is drawn once into a byte texture of the destination's size
// (4 bytes a pixel) and the effect reads that one texel instead of the source and the details. The
// first draw of a key uses the ordinary program, so a drag of the grey's own parameters costs what
// it did; the texture lives as long as the processor.
//
// A drag of the toning alone (tone table, toning ramp and its intensity, fade) leaves the layers
// after toning as they were too: grain, vignette and frame act on a toned colour c as
// c · scale + offset per pixel, and the mask mixes by a weight per pixel. When a draw repeats the
// previous draw's layer key (the grey key, those layers' parameters and textures, and the mask),
// the grey, scale, offset and weight of its destination pixels are drawn once into a float texture
// (16 bytes a pixel) where the context can render floats, and each frame reads that texel, the
// source and the tables. Same first-draw rule; it comes before the grey cache, which a drag of the
// layers themselves still takes. A drag that leaves the tone table alone too (toning ramp, its
// intensity, fade) keeps the tone instead of the grey, and reads one table fewer.
class MVBWProcessor : public MVFilmProcessor {
    PF_CLASS(MVBWProcessor, MVFilmProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("brightness", "contrast", "exposure", "offset", "structure", "colorFilter",
                                 "colorGradient", "colorGradientIntensity", "colorGradientFade", "grainTexture",
                                 "grainChannelMixer", "grainAmplitude", "vignetteIntensity", "vignetteSpread",
                                 "vignetteCorner", "vignetteTransition", "frameTexture", "frameWidth")
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    MVBWProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                  const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());
    // A stored colour filter must weigh something in sum, as the setter demands.
    pf::Status checkStoredInputModel(const pf::Dictionary& model) const override;

    // Weights of red, green and blue in the grey value, sent as they are (not normalised); the
    // default is the NTSC luma. Weights that sum to 0 (black) are refused.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(MVVector3, colorFilter, ColorFilter, (MVVector3{-2, -2, -2}),
                                      (MVVector3{2, 2, 2}), (MVVector3{0.299f, 0.587f, 0.114f}))
    // The toning ramp; it reaches the shader with the next tone update. None stands for the
    // default, the black-to-white ramp.
    const std::shared_ptr<MVColorGradient>& colorGradient() const { return colorGradient_; }
    void setColorGradient(std::shared_ptr<MVColorGradient> colorGradient);
    // Weight of the toning ramp against the black-to-white one, applied at the next tone update.
    PF_BOUNDED_PROPERTY(double, colorGradientIntensity, ColorGradientIntensity, 0.0, 1.0, 1.0, setNeedsToneLUTUpdate())

    // None installs a new default frame texture.
    const std::shared_ptr<MVTexture>& frameTexture() const;
    void setFrameTexture(std::shared_ptr<MVTexture> frameTexture);
    // A new 1 x 1 grey texture.
    std::shared_ptr<MVTexture> defaultFrameTexture() const { return greyTexture(); }
    // Square frames are the valid ones; setFrameTexture accepts any.
    bool isValidFrameTexture(const std::shared_ptr<MVTexture>& frameTexture) const;
    // "combinedAspectRatio" and "flipFrameCoordinates" for this frame over the photo.
    void updateAspectRatioWithFrameTexture(const std::shared_ptr<MVTexture>& frameTexture);

    const cv::Mat& colorGradientMat() const { return colorGradientMat_; }
    void setColorGradientMat(cv::Mat mat) { colorGradientMat_ = std::move(mat); }
    const cv::Mat& identityColorGradientMat() const { return identityColorGradientMat_; }
    void setIdentityColorGradientMat(cv::Mat mat) { identityColorGradientMat_ = std::move(mat); }

protected:
    // The identity ramp x (1 - intensity) + the toning ramp x intensity, rounded and saturated.
    cv::Mat colorMatrix() const override;
    // Adds MV_NO_GRAIN and MV_NO_FRAME.
    std::vector<std::string> programDefinesForParameters() const override;
    // Through the grey cache when the draw's key repeats.
    void drawPartialOrScreenRect(const RectDraw& draw) override;

public:
    // What the grey before toning of a draw's destination pixels depends on.
    struct GreyCacheKey {
        std::string sourceGeneration;
        std::string detailsGeneration;
        double structure = 0;
        MVVector3 colorFilter;
        cv::Rect2d targetRect, sourceRect;
        cv::Size2d framebufferSize;
        // The destination's pixels: the output rectangle, or the screen's viewport.
        cv::Rect2d destination;
        bool onScreen = false;
        bool renderingToScreen = false;
        bool operator==(const GreyCacheKey&) const = default;
    };
    // Whether repeated draws may go through the grey cache (the default); it applies only while
    // the program is specialised.
    bool cachesGrey() const { return cachesGrey_; }
    void setCachesGrey(bool caches) { cachesGrey_ = caches; }
    // The key of the grey that the cache holds; none before the first cached draw.
    const std::optional<GreyCacheKey>& greyCacheKey() const { return greyCacheKey_; }
    // The cache, none before the first cached draw.
    const std::shared_ptr<MVTexture>& greyCache() const { return greyCache_; }

    // What the layers after toning and the mask's weight of a draw's destination pixels depend on,
    // besides its grey: the stages' defines, their uniforms, and each texture they read (the
    // vignette's shape too, which renders its texture).
    struct LayerCacheKey {
        GreyCacheKey grey;
        std::vector<std::string> defines;
        std::vector<std::pair<std::string, pf::Value>> uniforms;
        std::vector<std::tuple<std::string, const MVTexture*, std::string>> textures;
        double vignetteSpread = 0, vignetteCorner = 0, vignetteTransition = 0;
        // Brightness, contrast, exposure and offset when the cache holds the tone; empty when it
        // holds the grey.
        std::vector<double> tone;
        bool operator==(const LayerCacheKey&) const = default;
    };
    // Whether repeated draws may go through the layer cache (the default); as for the grey cache,
    // only while the program is specialised.
    bool cachesLayers() const { return cachesLayers_; }
    void setCachesLayers(bool caches) { cachesLayers_ = caches; }
    const std::optional<LayerCacheKey>& layerCacheKey() const { return layerCacheKey_; }
    const std::shared_ptr<MVTexture>& layerCache() const { return layerCache_; }
    // Whether the last partial or on-screen draw read the layer cache.
    bool drewThroughLayerCache() const { return drewThroughLayerCache_; }

private:
    // The key of a draw that may use the cache: a destination of whole pixels, on screen one that
    // fills the viewport; none otherwise.
    std::optional<GreyCacheKey> greyCacheKeyForDraw(const RectDraw& draw) const;
    void drawGreyCache(const RectDraw& draw, const GreyCacheKey& key);
    // The programs of the plain factory (made on first use): the caches' writers, the layer reader.
    MVProgramVariants& plainPrograms();
    // Draws the destination's pixels of `draw` with `writer` into `cache`, at its origin.
    static void drawIntoCache(MVRectDrawer& writer, const std::shared_ptr<MVTexture>& cache, const RectDraw& draw,
                              bool renderingToScreen);
    // Draws the cache first when it holds another key; false, having drawn nothing, when the
    // processor's factory gives no program that reads it.
    bool drawThroughGreyCache(const RectDraw& draw, const GreyCacheKey& key);

    std::optional<LayerCacheKey> layerCacheKeyForDraw(const GreyCacheKey& grey) const;
    void drawLayerCache(const RectDraw& draw, const LayerCacheKey& key);
    // Draws the cache first when it holds another key; false, having drawn nothing, when the
    // context renders no floats or the plain factory gives no program that reads it.
    bool drawThroughLayerCache(const RectDraw& draw, const LayerCacheKey& key);

    bool cachesLayers_ = true;
    bool drewThroughLayerCache_ = false;
    std::optional<LayerCacheKey> lastLayerDrawKey_;
    std::optional<LayerCacheKey> layerCacheKey_;
    std::shared_ptr<MVTexture> layerCache_;

    bool cachesGrey_ = true;
    std::optional<GreyCacheKey> lastDrawKey_;
    std::optional<GreyCacheKey> greyCacheKey_;
    std::shared_ptr<MVTexture> greyCache_;
    // The grey-writing programs, of the plain factory: a masking factory would mix the input into
    // the grey. The layer cache's writer and reader are of it too: the reader mixes under the
    // cached weight itself.
    std::shared_ptr<MVProgramVariants> greyWriters_;

    std::shared_ptr<MVColorGradient> colorGradient_;
    cv::Mat colorGradientMat_;
    cv::Mat identityColorGradientMat_;
    mutable std::shared_ptr<MVTexture> frameTexture_;

    static void describe(pf::ClassDescription<MVBWProcessor>& d);
};
