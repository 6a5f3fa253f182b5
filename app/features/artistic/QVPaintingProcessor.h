#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVVector.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVPresetRendering.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/artistic/QVPaintingCanvasModel.h"
#include "app/features/artistic/QVPaintingSamplingTransform.h"
#include "app/features/artistic/QVPaintingStylizationModel.h"

class MVBasicOilPaintingProcessor;
class MVFbo;
class MVGLPixelFormat;
class MVProgramVariants;
class MVRectDrawer;
class MVImageLoader;
class MVMaskableProgramFactory;
class QVValueInterpolator;

// The Painting feature's processor: the photo as an oil painting in one GPU pass
// (QVPaintingVsh/QVPaintingFsh, whose holders define the computation). The pass reads the input
// with textures derived from it: a low-resolution copy (1024 pixels on the longer side), its
// oil-painted version from the engine's CPU oil filter, and a blurred copy at an eighth of the
// low-resolution size; a fixed colour noise; the stroke image of the stylization (mirrored by the
// sampling transform) and the canvas normal map. The result is mixed with the input by the mask's
// red channel (the masking factory, input colour in `color`).
//
// Promises:
//   - setters only store, set uniforms and mark work: the derived textures are rebuilt in
//     preprocess() only for a new input generation, and the oil pass runs only after that or after
//     a change of radius or quantization; a slider or colour change costs no CPU work beyond the
//     tone matrix and the light vector;
//   - every derived side is at least 1, whatever the input's proportions;
//   - stylization and canvas models come from stored data too: a model is checked whole before
//     anything changes (oil radius 1-10 and quantization 2-255 after truncation, image names that
//     name a file of the bundle's top level); a bad one is refused with a logged error and the
//     current model stays. An image that cannot be loaded after all gives the neutral texture (a
//     flat canvas, no stroke direction) with a logged error;
//   - the sampling texture always equals the stroke image mirrored by the current transform,
//     whatever the order of stylization and transform changes;
//   - the noise comes from a generator in a fixed state: the same bytes in every run;
//   - in preset rendering mode (fixed at construction) stroke images load from their
//     "<base>Preset.png" companions and the oil pass runs once per derived-texture build, at
//     radius 9 and quantization 30;
//   - a screen draw whose paint inputs (the input, the mask, the derived textures, the stroke image
//     and its transform, sampling intensity, balance, colour variation, whether the canvas is
//     flat) and geometry are those of the screen draw before it keeps that paint, with the mask's
//     weight on a flat canvas or the canvas gap on a relief one, in a half-float texture of the
//     framebuffer's size, and reads it in place of the stroke, oil, smooth, noise (and on a flat
//     canvas, mask) textures while they stay so: a drag of a lighting, realism or tone slider
//     reads two textures a pixel on a flat canvas, four on a relief one. Any change of those
//     inputs or of the geometry, a draw into a texture (the full-size render at a drag's end) or
//     the full program drops it;
//   - on a relief canvas, a screen draw whose paint inputs, geometry, canvas (image, scale,
//     colour), depth and light direction are those of the screen draw before it also keeps the
//     lit surface (the surface times the diffuse light), the normal's facing towards the light's
//     halfway vector and the mask's weight in 255ths in a float texture of the framebuffer's size,
//     and reads it instead: a drag of shininess, brightness, realism or a tone value reads two
//     textures a pixel. It is dropped as the paint cache is, and by any change of those values;
//     its frames differ from the full program's by the mask's rounding to 255ths (at most half a
//     level) and float rounding;
//   - on a relief canvas, a screen draw whose lit surface, realism and tone values (brightness,
//     exposure, contrast, offset, saturation, hue) are those of the screen draw before it also
//     keeps the toned surface before the shine (the lit surface mixed with the photo by the
//     realism, through the tone matrix, unclamped) with the same alpha, and reads it instead: a
//     drag of shininess adds the toned shine and clamps. Dropped with the lit surface, and by any
//     change of those values;
//   - used on the thread whose GL context made it (the main thread, or the GPU queue for preset
//     thumbnails).
class QVPaintingProcessor : public MVOneShotImageProcessor, public QVPresetAdjusting, public QVPresetRendering {
    PF_CLASS(QVPaintingProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL
    QV_PROCESSOR_PRESET_KEYS

public:
    static constexpr double kLowResolutionSide = 1024;
    static constexpr double kSmoothTextureDivisor = 8;
    static constexpr int kNoiseTextureSide = 512;
    static constexpr double kCanvasFitSide = 2048;
    static constexpr std::uint64_t kPresetOilRadius = 9;
    static constexpr std::uint64_t kPresetOilQuantization = 30;

    QVPaintingProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                        std::shared_ptr<MVTexture> mask, bool inPresetRenderingMode = false);
    // Preset rendering mode over a full-strength mask.
    static std::shared_ptr<QVPaintingProcessor> processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                            std::shared_ptr<MVTexture> output);
    static const std::shared_ptr<MVMaskableProgramFactory>& paintingProgramFactory();

    // Mix of the painting with the photo: 0 the full painting, 1 the photo.
    PF_BOUNDED_PROPERTY(double, realism, Realism, 0.0, 1.0, 0.0, setUniform("realism", realism()))
    // The stylization, the sampling transform and the canvas, declared below, are stored in
    // these places.
    MV_STORED_KEY(stylization)
    MV_STORED_KEY(samplingTransform)
    // How far the paint is dragged along the strokes (0 not at all).
    PF_BOUNDED_PROPERTY(double, samplingIntensity, SamplingIntensity, 0.0, 1.0, 1.0,
                        setUniform("samplingIntensity", samplingIntensity()))
    // Strength of the colour noise in the paint (0 none).
    PF_BOUNDED_PROPERTY(double, colorVariation, ColorVariation, 0.0, 1.0, 0.0,
                        setUniform("colorVariation", colorVariation()))
    // Paint from the smooth copy (0) or the oil-painted one (1).
    PF_BOUNDED_PROPERTY(double, balance, Balance, 0.0, 1.0, 1.0, setUniform("balance", balance()))
    MV_STORED_KEY(canvas)
    // Colour of the canvas showing in the gaps between strokes.
    PF_BOUNDED_PROPERTY(MVVector3, canvasColor, CanvasColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                        (MVVector3{0.75f, 0.75f, 0.75f}),
                        setObjectForKeyedSubscript(valueWithMVVector3(canvasColor()), "canvasColor"))
    // Where the light falls from, half a turn either way of straight above.
    PF_BOUNDED_PROPERTY(double, lightDirection, LightDirection, -1.0, 1.0, 0.0, updateLightDirectionVector())
    // Strength and tightness of the paint's shine on a relief canvas.
    PF_BOUNDED_PROPERTY(double, shininess, Shininess, 0.0, 1.0, 0.5, setUniform("shininess", shininess()))
    // Lightens (up) or darkens (down) the lit painting; also the tone matrix's brightness.
    PF_BOUNDED_PROPERTY(double, brightness, Brightness, -1.0, 1.0, 0.0, setUniform("brightness", brightness());
                        updateToneTransform())
    // Relief of the canvas and how much it shows between strokes (0 a flat canvas).
    PF_BOUNDED_PROPERTY(double, depth, Depth, 0.0, 1.0, 0.0, setUniform("depth", depth()))
    // Tone matrix: lightens (up) or darkens (down) the painting.
    PF_BOUNDED_PROPERTY(double, exposure, Exposure, -1.0, 1.0, 0.0, updateToneTransform())
    // Tone matrix: more (up) or less (down) contrast.
    PF_BOUNDED_PROPERTY(double, contrast, Contrast, -1.0, 1.0, 0.0, updateToneTransform())
    // Tone matrix: adds to (up) or takes from (down) every level.
    PF_BOUNDED_PROPERTY(double, offset, Offset, -1.0, 1.0, 0.0, updateToneTransform())
    // Tone matrix: more (up) or less (down) colour; grey at -1.
    PF_BOUNDED_PROPERTY(double, saturation, Saturation, -1.0, 1.0, 0.0, updateToneTransform())
    // Tone matrix: turns the hues, half a circle either way.
    PF_BOUNDED_PROPERTY(double, hue, Hue, -1.0, 1.0, 0.0, updateToneTransform())

    // --- The three model inputs.
    const std::shared_ptr<QVPaintingStylizationModel>& stylization() const { return stylization_; }
    // Null fails a parameter assertion; a model that checkStylization() refuses is logged and
    // changes nothing. An equal model is applied again (the screen compares first).
    void setStylization(std::shared_ptr<QVPaintingStylizationModel> stylization);
    std::shared_ptr<QVPaintingStylizationModel> defaultStylization() const;
    QVPaintingSamplingTransform samplingTransform() const { return samplingTransform_; }
    void setSamplingTransform(QVPaintingSamplingTransform samplingTransform);
    QVPaintingSamplingTransform defaultSamplingTransform() const { return {}; }
    const std::shared_ptr<QVPaintingCanvasModel>& canvas() const { return canvas_; }
    // Null fails a parameter assertion; a refused model is logged and changes nothing; a model
    // equal to the current one changes nothing.
    void setCanvas(std::shared_ptr<QVPaintingCanvasModel> canvas);
    std::shared_ptr<QVPaintingCanvasModel> defaultCanvas() const;

    // Why a model cannot be applied, or success. Names are checked as given (the preset companion
    // of a stroke image is not required: without it the neutral texture is used).
    static pf::Status checkStylization(const std::shared_ptr<QVPaintingStylizationModel>& stylization);
    static pf::Status checkCanvas(const std::shared_ptr<QVPaintingCanvasModel>& canvas);
    // The file a stroke image loads from: the name, or "<base>Preset.png" in preset rendering mode.
    std::string stylizationFilename(const std::string& name) const;

    // --- Derived state, for the screen and the tests.
    // The light direction in whole degrees ("90°").
    std::string presentableAngularDirection() const;
    // The light vector for a direction: 36° above the image plane, turned by pi * direction from
    // the negative y axis.
    static MVVector3 lightVectorForDirection(double lightDirection);
    // T = M2 H S O C E M1 (YIQ), row by row.
    static std::array<std::array<float, 4>, 4> toneMatrix(double brightness, double exposure, double contrast,
                                                          double offset, double saturation, double hue);
    // The sizes of the derived textures for an input size; every side at least 1.
    static cv::Size lowResolutionSizeForInputSize(cv::Size2d inputSize);
    static cv::Size smoothSizeForLowResolutionSize(cv::Size lowResolutionSize);
    // (start, end) of the sampling window along x and y for an input size.
    static std::pair<MVVector2, MVVector2> samplingWindowForInputSize(cv::Size2d inputSize);
    static MVVector2 canvasScalingForOutputSize(cv::Size2d outputSize, cv::Size2d normalTextureSize, double scale);

    bool inPresetRenderingMode() const { return inPresetRenderingMode_; }
    const std::shared_ptr<MVTexture>& samplingTexture() const { return samplingTexture_; }
    const std::shared_ptr<MVTexture>& normalTexture() const { return normalTexture_; }
    const std::shared_ptr<MVTexture>& noiseTexture() const { return noiseTexture_; }
    const std::shared_ptr<MVTexture>& lowResolutionTexture() const { return lowResolutionTexture_; }
    const std::shared_ptr<MVTexture>& oilTexture() const { return oilTexture_; }
    const std::shared_ptr<MVTexture>& smoothTexture() const { return smoothTexture_; }
    const std::shared_ptr<MVBasicOilPaintingProcessor>& basicOilProcessor() const { return basicOilProcessor_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    // How many times the oil filter has run over this processor's life.
    std::size_t oilPassCount() const { return oilPassCount_; }
    void setNeedsBasicOilProcessing() { basicOilProcessorInputChanged_ = true; }

    void preprocess() override;
    void process() override;
    // Whether screen draws read the paint from the cache now.
    bool holdsPaintCache() const { return paintCache_.has_value(); }
    const std::shared_ptr<MVTexture>& paintCacheTexture() const;
    // Whether screen draws read the lit surface from its cache now (a relief canvas).
    bool holdsLitCache() const { return litCache_.has_value(); }
    bool holdsShineCache() const { return shineCache_.has_value(); }
    const std::shared_ptr<MVTexture>& litCacheTexture() const;

    const MVKeySet& adjustablePresetPropertyKeys() const override;
    std::shared_ptr<QVValueInterpolator> valueInterpolatorForKey(std::string_view key) const override;
    // Realism blends from its default, 0, also when a preset does not store it.
    std::optional<pf::Value> baseInterpolationValueForKey(std::string_view key) const override;
    // Gives b * t + (1 - t) and ignores the preset's value: realism follows the intensity alone.
    static const std::shared_ptr<QVValueInterpolator>& realismValueInterpolator();
    QVPresetRenderingClass presetRenderingClass() const override;

    static void describe(pf::ClassDescription<QVPaintingProcessor>& d);

protected:
    void drawPartialOrScreenRect(const RectDraw& draw) override;

private:
    // Everything the cached paint depends on.
    struct PaintCacheKey {
        cv::Size2d framebufferSize;
        cv::Rect2d targetRect;
        cv::Rect2d sourceRect;
        const MVTexture* source = nullptr;
        const MVTexture* mask = nullptr;
        std::string sourceGeneration, maskGeneration, oilGeneration, smoothGeneration, samplingGeneration;
        const QVPaintingStylizationModel* stylization = nullptr;
        double samplingIntensity = 0, balance = 0, colorVariation = 0;
        std::vector<std::string> fillDefines;
        bool operator==(const PaintCacheKey&) const = default;
    };
    struct PaintCache {
        PaintCacheKey key;
        std::shared_ptr<MVTexture> texture;
        std::shared_ptr<MVFbo> fbo;
    };
    // Everything the kept lit surface depends on besides the paint.
    struct LitCacheKey {
        PaintCacheKey paint;
        const QVPaintingCanvasModel* canvas = nullptr;
        const MVTexture* normal = nullptr;
        std::string normalGeneration;
        MVVector2 canvasScaling{0, 0};
        MVVector3 canvasColor{0, 0, 0};
        double depth = 0, lightDirection = 0;
        bool operator==(const LitCacheKey&) const = default;
    };
    struct LitCache {
        LitCacheKey key;
        std::shared_ptr<MVTexture> texture;
        std::shared_ptr<MVFbo> fbo;
    };
    // Everything the kept toned surface depends on besides the lit one: all but the shininess.
    struct ShineCacheKey {
        LitCacheKey lit;
        double realism = 0, brightness = 0, exposure = 0, contrast = 0, offset = 0, saturation = 0, hue = 0;
        bool operator==(const ShineCacheKey&) const = default;
    };
    struct ShineCache {
        ShineCacheKey key;
        std::shared_ptr<MVTexture> texture;
        std::shared_ptr<MVFbo> fbo;
    };
    PaintCacheKey paintCacheKeyForDraw(const RectDraw& draw, const MVRectDrawer& primary) const;
    // None on a flat canvas or where float textures cannot be drawn into.
    std::optional<LitCacheKey> litCacheKeyForPaintKey(const PaintCacheKey& paint) const;
    struct CacheTarget {
        std::shared_ptr<MVTexture> texture;
        std::shared_ptr<MVFbo> fbo;
    };
    // A screen-sized texture of the format, read texel for texel, filled by the variant of the defines.
    CacheTarget fillCacheTarget(const RectDraw& draw, const MVRectDrawer& primary,
                                const std::vector<std::string>& defines, const MVGLPixelFormat& format);
    // Draws the screen rectangle with the variant of the defines, reading the cache as "paintCache".
    void drawFromCacheTexture(const RectDraw& draw, const MVRectDrawer& primary,
                              const std::vector<std::string>& defines, const std::shared_ptr<MVTexture>& cache);
    void fillLitCache(const RectDraw& draw, const MVRectDrawer& primary, LitCacheKey key);
    void drawFromLitCache(const RectDraw& draw, const MVRectDrawer& primary);
    void fillShineCache(const RectDraw& draw, const MVRectDrawer& primary, ShineCacheKey key);
    void drawFromShineCache(const RectDraw& draw, const MVRectDrawer& primary);
    // What the tone makes of one unit of shine on each channel: the shader's specularTone.
    MVVector3 specularToneForShineCache() const;
    void fillPaintCache(const RectDraw& draw, const MVRectDrawer& primary, PaintCacheKey key);
    void drawFromPaintCache(const RectDraw& draw, const MVRectDrawer& primary);
    void dropPaintCache();
    const std::shared_ptr<MVProgramVariants>& paintCacheVariants();

    void setUniform(const char* name, double value) { setObjectForKeyedSubscript(pf::Value(value), name); }
    void setSamplingWindowUniforms();
    void createNoiseTexture();
    void updateLightDirectionVector();
    void updateToneTransform();
    void updateInputDerivedTexturesIfNecessary();
    void runSubProcessor();
    // Names the stages that the current values leave out, for the draws that follow.
    void updateProgramDefines();
    void updateSamplingTextureWithStylization(const QVPaintingStylizationModel& stylization);
    void updateBasicOilProcessorWithStylization(const QVPaintingStylizationModel& stylization);
    void updateTransformFrom(QVPaintingSamplingTransform from, QVPaintingSamplingTransform to);
    void updateCanvasScaling();
    std::shared_ptr<MVTexture> textureForImageNamed(const std::string& filename, const char* role,
                                                    MVVector4 neutralColor) const;

    bool inPresetRenderingMode_ = false;
    bool basicOilProcessorInputChanged_ = false;
    bool basicOilWasProcessedInRenderingMode_ = false;
    std::size_t oilPassCount_ = 0;
    std::optional<std::string> inputTextureGenerationID_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<QVPaintingStylizationModel> stylization_;
    QVPaintingSamplingTransform samplingTransform_;
    std::shared_ptr<QVPaintingCanvasModel> canvas_;
    std::shared_ptr<MVTexture> samplingTexture_;
    std::shared_ptr<MVTexture> normalTexture_;
    std::shared_ptr<MVTexture> noiseTexture_;
    std::shared_ptr<MVTexture> lowResolutionTexture_;
    std::shared_ptr<MVTexture> oilTexture_;
    std::shared_ptr<MVTexture> smoothTexture_;
    std::shared_ptr<MVBasicOilPaintingProcessor> basicOilProcessor_;
    std::optional<PaintCacheKey> lastScreenDrawKey_;
    std::optional<PaintCache> paintCache_;
    std::optional<LitCacheKey> lastLitDrawKey_;
    std::optional<LitCache> litCache_;
    std::optional<ShineCacheKey> lastShineDrawKey_;
    std::optional<ShineCache> shineCache_;
    std::shared_ptr<MVProgramVariants> paintCacheVariants_;
};
