#pragma once

#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>
#include <opencv2/core.hpp>

#include "MVKit/MVVector.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVPresetRendering.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/artistic/QVSketchPaperRotation.h"
#include "app/features/brushes/processors/QVBrushesProcessor.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVImageLoader;
class MVMaskableProgramFactory;
class QVValueInterpolator;

// The Sketch feature's processor: the photo as a pencil sketch on paper in one GPU pass
// (QVSketchProcessorVsh/QVSketchProcessorFsh, whose holders define the computation). A tiled
// stroke image is inked where the photo is dark, guided by smoothed luminance images of the photo,
// over a paper image; the canvas the user paints (one channel, neutral at 0.5) darkens the sketch
// below 0.5 and lightens it above. The result is mixed with the input by the mask's red channel.
// It is a brush processor: the Sketch screen paints the canvas with the brushes it configures, and
// edge-avoiding brushes avoid the photo's edges in the lightly filtered luminance.
//
// Promises:
//   - the derived textures (luminance within 1024 pixels, bilateral after 1 and 15 iterations, two
//     blurs) are built once per input generation, before the first processing pass or the first
//     brush that needs them, whichever comes first; every side is at least 1;
//   - a configured edge-avoiding brush always compares against the current edge texture: it gets
//     the new one whenever the derived textures are rebuilt;
//   - stroke and paper names come from presets, undo steps and projects too: a name that is not a
//     plain name of the bundle's top level, or whose image cannot be loaded, gives the 1 x 1 white
//     texture that no name gives, with a logged error; the name is kept;
//   - setters only store, set uniforms and, for the two names, load an image;
//   - used on the thread whose GL context made it (the main thread, or the GPU queue for preset
//     thumbnails).
class QVSketchProcessor : public QVBrushesProcessor, public QVPresetAdjusting, public QVPresetRendering {
    PF_CLASS(QVSketchProcessor, QVBrushesProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("sketchTextureName", "paperTextureName", "paperRotation", kMVDeclaredKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL
    QV_PROCESSOR_PRESET_KEYS

public:
    static constexpr double kLuminanceSide = 1024;
    static constexpr double kStrokeFitSide = 1536;
    static constexpr double kPresetStrokeScalingDivisor = 5;
    static constexpr float kBilateralRangeSigma = 0.1f;

    // All four textures must be given (parameter assertions, in this order).
    QVSketchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> canvas,
                      std::shared_ptr<MVTexture> output, std::shared_ptr<MVTexture> mask);
    // For preset thumbnails: a 1 x 1 grey canvas (nothing painted), a full mask, and the stroke
    // scaling divided by 5.
    static std::shared_ptr<QVSketchProcessor> processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                          std::shared_ptr<MVTexture> output);
    static const std::shared_ptr<MVMaskableProgramFactory>& sketchProgramFactory();

    // --- The input model.
    const std::optional<std::string>& sketchTextureName() const { return sketchTextureName_; }
    void setSketchTextureName(std::optional<std::string> name);
    std::optional<std::string> defaultSketchTextureName() const { return std::nullopt; }
    const std::optional<std::string>& paperTextureName() const { return paperTextureName_; }
    void setPaperTextureName(std::optional<std::string> name);
    std::optional<std::string> defaultPaperTextureName() const { return std::nullopt; }
    QVSketchPaperRotation paperRotation() const { return paperRotation_; }
    // A value outside the enumeration fails a parameter assertion.
    void setPaperRotation(QVSketchPaperRotation rotation);
    QVSketchPaperRotation defaultPaperRotation() const { return QVSketchPaperRotation(QVSketchPaperRotation0); }

    // How much the paper texture shows under the drawing (0 plain white).
    PF_BOUNDED_PROPERTY(double, paperOpacity, PaperOpacity, 0.0, 1.0, 1.0, setUniform("paperOpacity", paperOpacity()))
    // Softness of the strokes' edges from white to ink.
    PF_BOUNDED_PROPERTY(double, transition, Transition, 0.0, 1.0, 0.0,
                        setUniform("transition", transitionUniform(transition())))
    // The photo's colour over the drawing: 0 grey, 1 the full chroma.
    PF_BOUNDED_PROPERTY(double, colorOverlay, ColorOverlay, 0.0, 1.0, 0.0, setUniform("colorOverlay", colorOverlay()))
    // Tone from the flat bands (0) or the finely smoothed luminance (1).
    PF_BOUNDED_PROPERTY(double, details, Details, 0.0, 1.0, 0.0, setUniform("details", details()))
    // Lightens (up) or darkens (down) the tone before the strokes.
    PF_BOUNDED_PROPERTY(double, lightness, Lightness, -1.0, 1.0, 0.0, setUniform("lightness", lightness()))
    // The tone's contrast, times 5^value around the middle grey.
    PF_BOUNDED_PROPERTY(double, contrast, Contrast, -1.0, 1.0, 0.0, setUniform("contrast", contrastUniform(contrast())))
    // Size of the stroke pattern, smaller (down) or larger (up).
    PF_BOUNDED_PROPERTY(double, scaling, Scaling, -1.0, 1.0, 0.0, updateScaling())
    // Stretches the stroke pattern along one axis against the other, up to 2 times.
    PF_BOUNDED_PROPERTY(double, crossScaling, CrossScaling, -1.0, 1.0, 0.0, updateScaling())
    // Turn of the strokes, a quarter turn either way.
    PF_BOUNDED_PROPERTY(double, rotation, Rotation, -1.0, 1.0, 0.0, updateStrokeRotation())
    // Cross-hatching in the darkest tones: 0 none, 1 as much as the strokes.
    PF_BOUNDED_PROPERTY(double, rotationThreshold, RotationThreshold, 0.0, 1.0, 0.0,
                        setUniform("rotationThreshold", rotationThreshold()))
    // Amplification of the outlines' detail, 4 to 64 times.
    PF_BOUNDED_PROPERTY(double, edgeDetails, EdgeDetails, 0.0, 1.0, 0.5,
                        setUniform("edgeDetails", edgeDetailsUniform(edgeDetails())))
    // Hardness of the outlines: 0 soft, 1 hard.
    PF_BOUNDED_PROPERTY(double, edgeContrast, EdgeContrast, 0.0, 1.0, 0.5,
                        setUniform("edgeContrast", edgeContrastUniform(edgeContrast())))
    // Darkness of the outlines drawn over the strokes (0 none).
    PF_BOUNDED_PROPERTY(double, edgeIntensity, EdgeIntensity, 0.0, 1.0, 0.5,
                        setUniform("edgeIntensity", edgeIntensity()))

    // --- The uniforms' mappings of the input model.
    static double transitionUniform(double transition);
    static double contrastUniform(double contrast);
    static double edgeDetailsUniform(double edgeDetails);
    static double edgeContrastUniform(double edgeContrast);
    // How often a stroke image of the size repeats across the input (single precision as drawn).
    static MVVector2 sketchScalingFor(cv::Size2d inputSize, cv::Size2d strokeSize, double scaling, double crossScaling,
                                      bool inPresetRenderingMode);
    // The luminance texture's size for an input; every side at least 1.
    static cv::Size luminanceSizeForInputSize(cv::Size2d inputSize);
    // The paper's angle (radians, single precision) and the photo's aspect ratio as the turned paper
    // sees it.
    static std::pair<float, double> paperAngleAndRatio(QVSketchPaperRotation rotation, double inputAspectRatio);
    // Column by column (cos a, -sin a, sin a, cos a).
    static glm::mat2 rotationMatrix(float angle);

    // --- State, for the screen and the tests.
    MVVector2 sketchScaling() const { return sketchScaling_; }
    double aspectRatio() const { return aspectRatio_; }
    bool inPresetRenderingMode() const { return inPresetRenderingMode_; }
    const std::shared_ptr<MVTexture>& sketchTexture() const { return sketchTexture_; }
    const std::shared_ptr<MVTexture>& paperTexture() const { return paperTexture_; }
    const std::shared_ptr<MVTexture>& edgeAvoidingTexture() const { return edgeAvoidingTexture_; }
    const std::shared_ptr<MVTexture>& luminanceTexture() const { return luminanceTexture_; }
    const std::shared_ptr<MVTexture>& smoothTexture() const { return smoothTexture_; }
    const std::shared_ptr<MVTexture>& canvasTexture() const { return canvasTexture_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    // How many times the derived textures were built over this processor's life.
    std::size_t smoothTextureBuildCount() const { return smoothTextureBuildCount_; }
    double inputAspectRatio() const;

    // Builds the derived textures when the input has a new generation (or none were built).
    void updateSmoothTextureIfNecessary();
    void preprocess() override;
    // The base's brush; an edge-avoiding brush compares against the edge texture, built first when
    // needed.
    pf::Status configureBrushWithModel(const std::shared_ptr<QVBrushModel>& model) override;
    // Every brush made here, the replays of recorded strokes included: an edge-avoiding one gets
    // the edge texture, so that a replayed stroke paints the pixels the live one painted.
    void applyModelToBrush(const QVBrushModel& model, MVBrush& brush) override;

    const MVKeySet& adjustablePresetPropertyKeys() const override;
    std::shared_ptr<QVValueInterpolator> valueInterpolatorForKey(std::string_view key) const override;
    // Lightness blends from its minimum, -1.
    std::optional<pf::Value> baseInterpolationValueForKey(std::string_view key) const override;
    // Gives a + 0.5 + t and ignores the preset's value: lightness follows the intensity alone.
    static const std::shared_ptr<QVValueInterpolator>& lightnessValueInterpolator();
    QVPresetRenderingClass presetRenderingClass() const override;

    static void describe(pf::ClassDescription<QVSketchProcessor>& d);

private:
    void setUniform(const char* name, double value);
    void createSmoothTextures();
    void updateScaling();
    void updateStrokeRotation();
    void updatePaperRotation();
    std::shared_ptr<MVTexture> textureForImageNamed(const std::optional<std::string>& name, const char* role) const;

    bool inPresetRenderingMode_ = false;
    std::optional<std::string> inputTextureGenerationID_;
    std::size_t smoothTextureBuildCount_ = 0;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::optional<std::string> sketchTextureName_;
    std::optional<std::string> paperTextureName_;
    QVSketchPaperRotation paperRotation_;
    MVVector2 sketchScaling_{1, 1};
    double aspectRatio_ = 1;
    std::shared_ptr<MVTexture> canvasTexture_;
    std::shared_ptr<MVTexture> sketchTexture_;
    std::shared_ptr<MVTexture> paperTexture_;
    std::shared_ptr<MVTexture> luminanceTexture_;
    std::shared_ptr<MVTexture> edgeAvoidingTexture_;
    std::shared_ptr<MVTexture> smoothTexture_;
};
