#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "MVEngine/processors/effects/MVFilmProcessor.h"

class MVColorGradient;
class MVProgramVariants;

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

private:
    // The key of a draw that may use the cache: a destination of whole pixels, on screen one that
    // fills the viewport; none otherwise.
    std::optional<GreyCacheKey> greyCacheKeyForDraw(const RectDraw& draw) const;
    void drawGreyCache(const RectDraw& draw, const GreyCacheKey& key);
    // Draws the cache first when it holds another key; false, having drawn nothing, when the
    // processor's factory gives no program that reads it.
    bool drawThroughGreyCache(const RectDraw& draw, const GreyCacheKey& key);

    bool cachesGrey_ = true;
    std::optional<GreyCacheKey> lastDrawKey_;
    std::optional<GreyCacheKey> greyCacheKey_;
    std::shared_ptr<MVTexture> greyCache_;
    // The grey-writing programs, of the plain factory: a masking factory would mix the input into
    // the grey.
    std::shared_ptr<MVProgramVariants> greyWriters_;

    std::shared_ptr<MVColorGradient> colorGradient_;
    cv::Mat colorGradientMat_;
    cv::Mat identityColorGradientMat_;
    mutable std::shared_ptr<MVTexture> frameTexture_;

    static void describe(pf::ClassDescription<MVBWProcessor>& d);
};
