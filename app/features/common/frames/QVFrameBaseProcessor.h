#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVVector.h"
#include "app/features/common/frames/QVImageFrame.h"
#include "app/features/common/frames/QVImageFrameProcessor.h"
#include "app/features/common/frames/QVImageTileableFrameProcessor.h"
#include "app/features/common/frames/QVPatternModels.h"

class MVTexture;

// A frame layer drawn under the user's mask: the plain and the tiled image-frame processors built
// through one masking program factory per class, with the mask bound as "_mask" and the layer's
// own input as "_input", so that where the mask is 0 the layer leaves its input as it was.
bool qv_frameMaskFitsOutput(const QVImageFrame& imageFrame, cv::Size2d outputSize);

class QVImageFrameInternalProcessor : public QVImageFrameProcessor {
    PF_CLASS(QVImageFrameInternalProcessor, QVImageFrameProcessor)

public:
    static const std::shared_ptr<MVMaskableProgramFactory>& programFactory();
    QVImageFrameInternalProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                  std::shared_ptr<MVTexture> output);
    // Over the other's input and output, with its width factor, colour and alphas.
    QVImageFrameInternalProcessor(const QVImageFrameProcessor& other, std::shared_ptr<MVTexture> mask);
    // A frame mask of type 3 may differ from the output's proportions by less than 0.01 (it is read
    // at the output's own coordinates); other types stay square.
    void assertFrameMaskCorrectnessForImageFrame(const QVImageFrame& imageFrame) const override;
};

class QVImageTileableFrameInternalProcessor : public QVImageTileableFrameProcessor {
    PF_CLASS(QVImageTileableFrameInternalProcessor, QVImageTileableFrameProcessor)

public:
    static const std::shared_ptr<MVMaskableProgramFactory>& programFactory();
    QVImageTileableFrameInternalProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                          std::shared_ptr<MVTexture> output);
    QVImageTileableFrameInternalProcessor(const QVImageFrameProcessor& other, std::shared_ptr<MVTexture> mask);
    // A frame mask of type 3 may differ from the output's proportions by less than 0.01 (it is read
    // at the output's own coordinates); other types stay square.
    void assertFrameMaskCorrectnessForImageFrame(const QVImageFrame& imageFrame) const override;
};

// What the current bundle and pattern resolve to: the bundle's layers in drawing order, the
// loaded pattern (whose base replaces that of layer patternFrameIndex), and the width factor and
// frame mask opacity mirrored from the processor.
class QVFrameBundleModel {
public:
    QVFrameBundleModel(MVVector3 color, double widthFactor, double globalFrameMaskAlpha);

    // Empties the layers and points the pattern at layer 0; the pattern model stays.
    void reset();

    std::vector<std::shared_ptr<QVFrameModel>> frameModels;
    std::shared_ptr<QVPatternModel> patternModel;
    MVVector3 color{1, 1, 1};
    double widthFactor = 1;
    double globalFrameMaskAlpha = 1;
    std::uint64_t patternFrameIndex = 0;
};

// Lays a decorative frame over a photo. Two names choose it: the frame bundle (the shape: a frame
// mask image and its frame type, one layer per bundle) and the pattern of the catalogue (what the
// frame is filled with). Colour, width, frame mask opacity, pattern scale and pattern quarter
// turns adjust it. The drawing is done by a small chain of maskable frame layers, rebuilt lazily:
// the whole chain when the bundle changes, only the pattern's layer when the pattern changes;
// numeric parameters are pushed into the layers at the start of every run, so setting them costs
// nothing but a store. No screen is needed: any input and output sizes work, and a caller may
// replace the bundle's layer by a mask of the output's proportions (setCustomFrameMask).
//
// Names arrive from the application's own models and from stored state (presets, undo steps,
// projects, which set the input model by key):
//   - a bundle name outside the bundle table, the empty name among them, is refused with a
//     logged error and the current bundle kept, whichever way it arrives;
//   - a pattern name the catalogue lacks fails a parameter assertion when set by the application
//     (setPatternModelName), and is refused with a logged error, keeping the current pattern, when
//     it comes from stored state (the input model's key).
//
// Used on the thread whose GL context made it; no locking of its own.
class QVFrameBaseProcessor : public MVImageProcessor, public MVScreenProcessing {
    PF_CLASS(QVFrameBaseProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("frameBundleName", "patternModelName", kMVDeclaredBoundedKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    static constexpr std::string_view DefaultFrameBundleName = "QVFrameBundleRegular";
    // The frame mask image and frame type of a bundle name; false for a name outside the table.
    struct BundleEntry {
        const char* frameMaskName;
        unsigned frameType;
    };
    static bool bundleEntryForName(std::string_view name, BundleEntry& entry);
    // Every bundle name, in table order.
    static std::vector<std::string> frameBundleNames();

    // Input and output must differ. Without a mask the frame applies everywhere.
    QVFrameBaseProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                         std::shared_ptr<MVTexture> output);
    QVFrameBaseProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    PF_BOUNDED_PROPERTY(double, widthFactor, WidthFactor, 0.0, 2.0, 1.0, bundleModel_->widthFactor = widthFactor())
    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{1, 1, 1}))
    PF_BOUNDED_PROPERTY(double, globalFrameMaskAlpha, GlobalFrameMaskAlpha, 0.0, 1.0, 1.0,
                        bundleModel_->globalFrameMaskAlpha = globalFrameMaskAlpha())
    PF_BOUNDED_PROPERTY(double, patternScalingFactor, PatternScalingFactor, 0.0, 1.0, 1.0)
    PF_BOUNDED_PROPERTY(std::uint64_t, patternRotations, PatternRotations, std::uint64_t{0},
                        std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0})

    const std::string& frameBundleName() const { return frameBundleName_; }
    virtual std::string defaultFrameBundleName() const { return std::string(DefaultFrameBundleName); }
    // Selects a bundle; the current name again changes nothing.
    virtual void setFrameBundleName(std::string name);

    const std::string& patternModelName() const { return patternModelName_; }
    virtual std::string defaultPatternModelName() const { return std::string(QVPatternModels::SolidPatternName); }
    // Selects a pattern of the catalogue; the current name again changes nothing.
    virtual void setPatternModelName(std::string name);
    // The same for a name read back from stored state.
    void setStoredPatternModelName(std::string name);

    // Replaces the bundle's layers by one layer of frame type 3 over this mask, which needs the
    // output's proportions (height over width within 0.01; a parameter assertion otherwise). It is
    // drawn from the next rebuild of the chain: set it right after creation, before the first run.
    // Only the mask's red channel is read, so one-channel and four-channel masks both serve.
    void setCustomFrameMask(std::shared_ptr<MVTexture> mask);

    // The current pattern's suggested colour, or the default colour without a pattern.
    MVVector3 suggestedPatternColor() const;
    std::size_t numberOfFrameModels() const { return bundleModel_->frameModels.size(); }

    const std::shared_ptr<MVTexture>& inputTexture() const { return input_; }
    const std::shared_ptr<MVTexture>& maskTexture() const { return mask_; }
    const std::shared_ptr<MVTexture>& outputTexture() const { return output_; }
    const QVFrameBundleModel& frameBundleModel() const { return *bundleModel_; }
    const std::vector<std::shared_ptr<QVImageFrameProcessor>>& frameProcessors() const { return frameProcessors_; }

    void preprocess() override;
    void process() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // The processor's width factor, 0 to 2 with 1 in the middle, mapped piecewise linearly onto
    // the first layer's own range (its minimum, default and maximum).
    double rescaleWidthFactor(double widthFactor) const;
    // The tile scaling factor of the pattern scale s: max + (1 - s) / (max - min).
    double rescaledPatternScalingFactor() const;

protected:
    virtual std::shared_ptr<QVImageFrameProcessor> frameProcessorWithFrameModel(
        const QVFrameModel& frameModel, const std::shared_ptr<MVTexture>& inputTexture);
    virtual std::shared_ptr<QVImageFrameProcessor> frameProcessorWithImageFrame(
        std::shared_ptr<QVImageFrame> imageFrame, const std::shared_ptr<MVTexture>& inputTexture);
    virtual std::shared_ptr<QVImageFrameProcessor> tileableFrameProcessorWithImageFrame(
        std::shared_ptr<QVImageFrame> imageFrame, double angle, MVVector2 translation,
        const std::shared_ptr<MVTexture>& inputTexture);
    virtual std::shared_ptr<QVImageFrameProcessor> patternWithPatternModel(
        const QVPatternModel& patternModel, const QVImageFrameProcessor& patternFrameProcessor);
    virtual std::shared_ptr<QVImageFrameProcessor> patternWithPatternFrame(
        std::shared_ptr<QVImageFrame> patternFrame, const QVImageFrameProcessor& patternFrameProcessor);
    virtual std::shared_ptr<QVImageFrameProcessor> tileablePatternWithPatternFrame(
        std::shared_ptr<QVImageFrame> patternFrame, const QVImageFrameProcessor& patternFrameProcessor,
        double angle, MVVector2 translation);
    virtual void createAndUpdateFrameProcessors();
    virtual void createFrameProcessors();
    virtual void updateFrameProcessors();
    virtual void updateFrameProcessorsProperties(const std::vector<std::shared_ptr<QVImageFrameProcessor>>& processors);

private:
    void applyPatternModel(std::string name, std::shared_ptr<QVPatternModel> model);

    std::shared_ptr<MVTexture> input_;
    std::shared_ptr<MVTexture> mask_;
    std::shared_ptr<MVTexture> output_;
    std::unique_ptr<QVFrameBundleModel> bundleModel_;
    std::vector<std::shared_ptr<QVImageFrameProcessor>> frameProcessors_;
    std::string frameBundleName_;
    std::string patternModelName_;
    bool shouldResetFrameProcessors_ = false;
    bool shouldResetPatternProcessor_ = false;

    // Stored state sets the pattern through the checked lookup; the application's own calls go
    // through setPatternModelName.
    PF_DETAIL_MEMBER(frameBundleName) {
        d.field("frameBundleName", &pfSelf::frameBundleName, &pfSelf::setFrameBundleName)
            .property("defaultFrameBundleName", &pfSelf::defaultFrameBundleName);
    }
    PF_DETAIL_MEMBER(patternModelName) {
        d.field("patternModelName", &pfSelf::patternModelName, &pfSelf::setStoredPatternModelName)
            .property("defaultPatternModelName", &pfSelf::defaultPatternModelName);
    }
};
