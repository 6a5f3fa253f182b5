#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVQuad.h"
#include "MVKit/MVRect.h"
#include "MVKit/MVVector.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/features/geometry/QVVavezidoBackground.h"
#include "app/foundation/appearance/QVAspectRatio.h"
#include "app/interaction/objects/QVFeatureContentDimensionsProvider.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/Observation.h"

class MVQuadMixerProcessor;
class MVTexture;
class QVFrameBaseProcessor;
class QVRoundedRectBorderProcessor;
class QVVavezidoProcessorObjectsHandler;

// Places the whole photo on a canvas of a chosen aspect ratio. The canvas's long side is
// `maxDimension` pixels; the photo is one quad on it (the objects handler's only object, in canvas
// pixels) that the user moves, scales and rotates; around it the canvas shows either a pattern of
// the catalogue (solid white by default) or a blurred, canvas-filling copy of the photo. An
// optional frame with rounded inner corners is drawn on the photo's own edges.
//
// Composition: the engine's quad mixer lays the front texture (the photo scaled to at most
// `maxDimension`, with the frame drawn on it by the rounded-rect border processor) into the quad
// over the back texture (the pattern, rendered by the frames feature's processor under a mask that
// covers everything, or the blur, a pyramid down and up and a centred crop of the canvas's
// proportions). Each part is remade only when its inputs change: the blur once per input or canvas
// size, the pattern once per name, rotation, colour or canvas, the front once per frame value; a
// frame in between is one mixer pass (processToFramebufferWithSize while a gesture runs).
//
// The processor needs no screen: an input texture, the dimension, a background and the objects
// handler are enough (the animated-session video places pictures with it).
//
// Values from stored state are checked where they are set: a pattern name the catalogue lacks and
// an aspect ratio outside the enumeration are refused (an error when set by key, a logged error or
// a parameter assertion from code) and the previous value stays.
//
// Main thread with the GL context current; the border processor maps textures on the same thread.
class QVVavezidoProcessor : public MVImageProcessor,
                            public MVScreenProcessing,
                            public QVProcessorObjectInteraction,
                            public QVFeatureContentDimensionsProvider {
    PF_CLASS(QVVavezidoProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("objects", "backgroundType", "aspectRatio", "isRatioInversed", "patternModelName",
                                 kMVDeclaredBoundedKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    // The input must be given and the dimension above 0 (parameter assertions "input",
    // "dimension"). Makes the first blur for the square canvas and resets the input model.
    QVVavezidoProcessor(std::shared_ptr<MVTexture> input, std::uint64_t contentMaxDimension);
    ~QVVavezidoProcessor() override;

    // ---- Input model ----

    // The content quad (canvas pixels). Setting empties the handler and adds each quad in order.
    std::vector<std::shared_ptr<MVQuad>> objects() const;
    void setObjects(const std::vector<std::shared_ptr<MVQuad>>& objects);
    const std::vector<std::shared_ptr<MVQuad>>& defaultObjects() const { return defaultObjects_; }

    const QVVavezidoBackground& backgroundType() const { return backgroundType_; }
    // Drops the mixer (the back changes); Pattern also marks the pattern for rendering.
    void setBackgroundType(QVVavezidoBackground backgroundType);
    QVVavezidoBackground defaultBackgroundType() const { return QVVavezidoBackground(QVVavezidoBackgroundContent); }

    QVAspectRatio aspectRatio() const { return aspectRatio_.value_or(defaultAspectRatio()); }
    // Another ratio re-makes every texture; the same one changes nothing. A value outside the
    // enumeration fails the parameter assertion "aspectRatio".
    void setAspectRatio(QVAspectRatio aspectRatio);
    QVAspectRatio defaultAspectRatio() const { return QVAspectRatio(QVAspectRatio1x1); }

    bool isRatioInversed() const { return isRatioInversed_; }
    // A change re-makes every texture.
    void setIsRatioInversed(bool isRatioInversed);
    bool defaultIsRatioInversed() const { return false; }

    const std::string& patternModelName() const { return patternModelName_; }
    // A name of the pattern catalogue marks the pattern for rendering; an unknown name is refused
    // with a logged error and the previous name stays (by key it is an error; see
    // validatePatternModelName).
    void setPatternModelName(std::string name);
    std::string defaultPatternModelName() const;
    // Whether the catalogue has the name: an error naming it when not.
    static pf::Status validatePatternModelName(const std::string& name);

    PF_BOUNDED_PROPERTY(std::uint64_t, patternRotations, PatternRotations, std::uint64_t{0},
                        std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0}, shouldProcessFrame_ = true)
    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{1, 1, 1}),
                        shouldProcessFrame_ = true)
    PF_BOUNDED_PROPERTY(MVVector3, frameColor, FrameColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                        (MVVector3{1, 1, 1}), shouldProcessBorder_ = true)
    PF_BOUNDED_PROPERTY(double, frameOpacity, FrameOpacity, 0.0, 1.0, 1.0, shouldProcessBorder_ = true)
    PF_BOUNDED_PROPERTY(double, frameWidth, FrameWidth, 0.0, 1.0, 0.0, shouldProcessBorder_ = true)
    PF_BOUNDED_PROPERTY(double, frameCornerRadius, FrameCornerRadius, 0.0, 1.0, 0.0, shouldProcessBorder_ = true)

    // ---- Operations ----

    // The canvas size for a ratio: e = ceil(D / r); upright (min(D, e) × max(D, e)) unless
    // inversed. A ratio outside the enumeration fails the parameter assertion "aspectRatio".
    pf::Size outputSizeForAspectRatio(QVAspectRatio aspectRatio) const;
    // The photo fitted into the current canvas and centred, as the only object.
    void resetDefaultObjectToAspectFit();
    void resetPatternModelName();
    // The catalogue's suggested colour of the current pattern (the default colour without one).
    MVVector3 suggestedPatternColor() const;

    bool fastRendering() const { return fastRendering_; }
    // Passed to the border processor: no anti-aliasing and nearest-pixel scaling while set.
    void setFastRendering(bool fastRendering);

    void preprocess() override;
    void process() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // ---- QVProcessorObjectInteraction, QVFeatureContentDimensionsProvider ----
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override;
    const std::shared_ptr<QVVavezidoProcessorObjectsHandler>& vavezidoObjectsHandler() const { return objectsHandler_; }
    pf::Size inputSize() const override;
    pf::Size outputSize() const override;
    // This processor as a dimensions provider for holders that keep it weakly (validators): it
    // expires with the processor. Keep it no longer than the processor.
    std::shared_ptr<QVFeatureContentDimensionsProvider> dimensionsProvider() const;

    // ---- State ----
    const std::shared_ptr<MVTexture>& input() const { return input_; }
    std::uint64_t maxDimension() const { return maxDimension_; }
    const std::shared_ptr<MVTexture>& mixerInput() const { return mixerInput_; }
    const std::shared_ptr<MVTexture>& mask() const { return mask_; }
    const std::shared_ptr<MVTexture>& output() const { return output_; }
    const std::shared_ptr<MVTexture>& patternTexture() const { return patternTexture_; }
    const std::shared_ptr<MVTexture>& blurTexture() const { return blurTexture_; }
    const std::string& blurTextureGenerationID() const { return blurTextureGenerationID_; }
    // The back texture of the current background.
    const std::shared_ptr<MVTexture>& background() const;
    const std::shared_ptr<QVFrameBaseProcessor>& frameProcessor() const { return frameProcessor_; }
    const std::shared_ptr<QVRoundedRectBorderProcessor>& borderProcessor() const { return borderProcessor_; }
    const std::shared_ptr<MVQuadMixerProcessor>& mixer() const { return mixer_; }
    bool shouldProcessFrame() const { return shouldProcessFrame_; }
    bool shouldProcessBorder() const { return shouldProcessBorder_; }
    bool shouldProcessSmooth() const { return shouldProcessSmooth_; }
    // Asks for a new blur at the next processing.
    void setShouldProcessSmooth(bool value) { shouldProcessSmooth_ = value; }

    // ---- The blurred background, step by step ----

    // The pyramid levels of the texture, filled (MVPyramidProcessor).
    static std::vector<std::shared_ptr<MVTexture>> createDownsamplingPyramid(const std::shared_ptr<MVTexture>& texture);
    // New textures with the sizes and formats of levels index − 1 down to 0, smallest first.
    static std::vector<std::shared_ptr<MVTexture>> outputsForTextures(
        const std::vector<std::shared_ptr<MVTexture>>& levels, std::size_t index);
    // Level `index` smoothed up through the larger levels; the result has level 0's size.
    static std::shared_ptr<MVTexture> upsampleWithOutputs(const std::vector<std::shared_ptr<MVTexture>>& levels,
                                                          std::size_t index);
    // The largest centred region of the texture with the proportions of `outputSize`, rounded
    // to whole pixels (halves away from zero).
    static MVRect aspectFillCropRectOfTexture(const std::shared_ptr<MVTexture>& texture, pf::Size outputSize);
    static std::shared_ptr<MVTexture> cropTexture(const std::shared_ptr<MVTexture>& texture, pf::Size outputSize);
    // The blurred background of `texture` for a canvas of `outputSize`: a copy of the texture for
    // one too small for a pyramid with an upsampling step (shorter side under 8), else the pyramid
    // down to at most 1/64, smoothed back up to half size, and the centred crop. Never empty.
    static std::shared_ptr<MVTexture> createSmoothTexture(const std::shared_ptr<MVTexture>& texture,
                                                          pf::Size outputSize);
    // The front texture's size: the input scaled to fit `maxDimension` (never enlarged).
    static pf::Size frontSizeForInputSize(pf::Size inputSize, std::uint64_t maxDimension);

private:
    void configureTexturesWithAspectRatio(QVAspectRatio aspectRatio);
    void createMixerInput();
    void configureFrameProcessor();
    void processSmoothTextureIfNeeded();
    void processPatternTextureIfNeeded();
    void processBorderIfNeeded();
    void createMixerIfNeeded();
    void createBorderProcessorIfNeeded();
    void setBlurTexture(std::shared_ptr<MVTexture> texture);
    pf::Size canvasSize(QVAspectRatio aspectRatio, bool inversed) const;
    void announceObjectsChange();

    std::shared_ptr<MVTexture> input_;
    std::uint64_t maxDimension_ = 0;
    // The photo scaled once to the front's size: what the border processor draws from, so that a
    // frame redraw does not read and scale the full photo.
    std::shared_ptr<MVTexture> frontSource_;
    std::string frontSourceGenerationID_;
    std::shared_ptr<MVTexture> mixerInput_, mask_, output_, patternTexture_, blurTexture_;
    std::shared_ptr<MVTexture> frameInput_, frameMask_;
    std::string blurTextureGenerationID_;
    pf::Size blurCanvasSize_{0, 0};
    std::shared_ptr<QVFrameBaseProcessor> frameProcessor_;
    std::shared_ptr<QVRoundedRectBorderProcessor> borderProcessor_;
    std::shared_ptr<MVQuadMixerProcessor> mixer_;
    // Lives as long as the processor: the provider handles given out share it.
    std::shared_ptr<int> providerAnchor_ = std::make_shared<int>(0);
    std::shared_ptr<QVVavezidoProcessorObjectsHandler> objectsHandler_;
    pf::Observation objectsObservation_;
    std::vector<std::shared_ptr<MVQuad>> defaultObjects_;

    std::optional<QVAspectRatio> aspectRatio_;
    bool isRatioInversed_ = false;
    QVVavezidoBackground backgroundType_{QVVavezidoBackgroundContent};
    std::string patternModelName_;
    bool shouldProcessFrame_ = false;
    bool shouldProcessBorder_ = false;
    bool shouldProcessSmooth_ = false;
    bool fastRendering_ = false;

    PF_DETAIL_MEMBER(output) { d.property("output", &pfSelf::output); }
    PF_DETAIL_MEMBER(objects) {
        d.property("objects", &pfSelf::objects, &pfSelf::setObjects)
            .property("defaultObjects", &pfSelf::defaultObjects);
    }
    PF_DETAIL_MEMBER(backgroundType) {
        d.field("backgroundType", &pfSelf::backgroundType, &pfSelf::setBackgroundType)
            .property("defaultBackgroundType", &pfSelf::defaultBackgroundType);
    }
    PF_DETAIL_MEMBER(aspectRatio) {
        d.property("aspectRatio", &pfSelf::aspectRatio, &pfSelf::setAspectRatio)
            .property("defaultAspectRatio", &pfSelf::defaultAspectRatio)
            .template validator<QVAspectRatio>("aspectRatio", [](const pfSelf&, const QVAspectRatio& ratio) {
                return pfSelf::validateAspectRatio(ratio);
            });
    }
    PF_DETAIL_MEMBER(isRatioInversed) {
        d.property("isRatioInversed", &pfSelf::isRatioInversed, &pfSelf::setIsRatioInversed)
            .property("defaultIsRatioInversed", &pfSelf::defaultIsRatioInversed);
    }
    PF_DETAIL_MEMBER(patternModelName) {
        d.field("patternModelName", &pfSelf::patternModelName, &pfSelf::setPatternModelName)
            .property("defaultPatternModelName", &pfSelf::defaultPatternModelName)
            .template validator<std::string>("patternModelName", [](const pfSelf&, const std::string& name) {
                return pfSelf::validatePatternModelName(name);
            });
    }

public:
    // Whether the ratio is one of the enumeration's: an error when not.
    static pf::Status validateAspectRatio(const QVAspectRatio& ratio);
};
