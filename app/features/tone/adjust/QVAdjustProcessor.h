#pragma once

#include <memory>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "MVKit/MVVector.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVPresetRendering.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "app/features/tone/adjust/QVAdjustInternalProcessor.h"
#include "app/features/tone/adjust/QVCurvesControlPoints.h"
#include "app/features/tone/adjust/QVCurvesInterpolator.h"

class MVHistogramProcessor;
class QVValueInterpolator;

using QVAdjustFeatureProcessorBase = QVFeatureProcessor<QVAdjustInternalProcessor>;

// The adjust feature's processor: the engine's tone and colour adjustment under the user's mask,
// with four tone curves and the histograms the curves editor shows.
//
// Its 21 keys are the feature's whole state. Most pass straight to the engine; three are kept
// here: the black and white point shifts, which reach the engine scaled by −0.25, and the lights
// hue, whose default here is 2/3 (a blue) rather than the engine's 0. The curves travel as one
// QVCurvesControlPoints value and become the engine's four byte curves; only the channels whose
// points changed are recomputed, so dragging a point of one curve costs one curve.
//
// Curves that cannot be interpolated (from a preset, a stored state or a caller) are refused as a
// whole, with a logged error, before any channel reaches the engine: the processor and the
// engine's curves stay as they were.
//
// The histograms describe the processed output (masked areas included) as of the last
// processHistogram(): 256 bins per channel, prettified for display into [0, 1].
class QVAdjustProcessor : public QVAdjustFeatureProcessorBase, public QVPresetAdjusting, public QVPresetRendering {
    PF_CLASS(QVAdjustProcessor, QVAdjustFeatureProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)
    QV_PROCESSOR_PRESET_KEYS

public:
    // Renders `input` into `output` where `mask`'s red channel is 1 (the input where it is 0).
    QVAdjustProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                      std::shared_ptr<MVTexture> output);
    // A processor for preset thumbnails: the mask is full strength everywhere.
    static std::shared_ptr<QVAdjustProcessor> processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                          std::shared_ptr<MVTexture> output);

    QV_FORWARDED_BOUNDED_PROPERTY(brightness, Brightness)
    QV_FORWARDED_BOUNDED_PROPERTY(contrast, Contrast)
    QV_FORWARDED_BOUNDED_PROPERTY(exposure, Exposure)
    QV_FORWARDED_BOUNDED_PROPERTY(offset, Offset)
    QV_FORWARDED_BOUNDED_PROPERTY(hue, Hue)
    QV_FORWARDED_BOUNDED_PROPERTY(saturation, Saturation)
    QV_FORWARDED_BOUNDED_PROPERTY(temperature, Temperature)
    QV_FORWARDED_BOUNDED_PROPERTY(tint, Tint)
    QV_FORWARDED_BOUNDED_PROPERTY(sharpen, Sharpen)
    QV_FORWARDED_BOUNDED_PROPERTY(details, Details)
    QV_FORWARDED_BOUNDED_PROPERTY(shadows, Shadows)
    QV_FORWARDED_BOUNDED_PROPERTY(fillLight, FillLight)
    QV_FORWARDED_BOUNDED_PROPERTY(highlights, Highlights)
    // The engine receives value × −0.25.
    PF_BOUNDED_PROPERTY(double, blackPointShift, BlackPointShift, -1.0, 1.0, 0.0,
                        processor()->setBlackPointShift(blackPointShift() * kQVAdjustPointShiftFactor))
    // The level taken as white, moved either way; the engine receives value × −0.25.
    PF_BOUNDED_PROPERTY(double, whitePointShift, WhitePointShift, -1.0, 1.0, 0.0,
                        processor()->setWhitePointShift(whitePointShift() * kQVAdjustPointShiftFactor))
    // The curves' control points, declared below, are stored here.
    MV_STORED_KEY(controlPoints)
    QV_FORWARDED_BOUNDED_PROPERTY(darksSaturation, DarksSaturation)
    QV_FORWARDED_BOUNDED_PROPERTY(darksHue, DarksHue)
    QV_FORWARDED_BOUNDED_PROPERTY(lightsSaturation, LightsSaturation)
    // Hue of the split-toning colour in the lights, once round the colour circle.
    PF_BOUNDED_PROPERTY(double, lightsHue, LightsHue, 0.0, 1.0, 2.0 / 3.0, processor()->setLightsHue(lightsHue()))
    QV_FORWARDED_BOUNDED_PROPERTY(balance, Balance)

    static constexpr double kQVAdjustPointShiftFactor = -0.25;

    // --- Curves.
    const std::shared_ptr<QVCurvesControlPoints>& controlPoints() const { return controlPoints_; }
    // Checks all four curves first: a null value or a curve that cannot be interpolated is logged
    // and refused, and nothing changes. Otherwise stores the value and recomputes the channels
    // (grey, red, green, blue) whose points differ from the previous value's.
    void setControlPoints(std::shared_ptr<QVCurvesControlPoints> controlPoints);
    // The input-model default: four copies of defaultControlPointValues().
    std::shared_ptr<QVCurvesControlPoints> defaultControlPoints() const;
    // {0: 0, 0.5: 0.5, 1: 1}: the identity with a middle point in place (0 and 1 integers).
    static const pf::Dictionary& defaultControlPointValues();

    // Every point within 1e-5 of the diagonal (x read as a float); an empty curve passes.
    static bool curveChannelRepresentsIdentity(const pf::Dictionary& channel);
    static bool curveRepresentsIdentity(const QVCurvesControlPoints& curves);
    // Each point moved from the diagonal towards its place in `target` by t, then the ends
    // corrected (enforceZeroToOneCurve).
    static pf::Dictionary interpolate(const pf::Dictionary& target, double t);
    // Moves a first key that is not 0 to (x0·t, y·t) and a last key that is not 1 to
    // (1 − t + xn·t, 1 − t + y·t), keys sorted once before either change.
    static void enforceZeroToOneCurve(pf::Dictionary& curve, double t);
    // The preset blending of controlPoints: from the identity (asserted) to the preset's curves.
    static const std::shared_ptr<QVValueInterpolator>& controlPointsValueInterpolator();

    // The interpolator that computes every channel's curve in turn; made on first use.
    QVCurvesInterpolator& curvesInterpolator();
    void updateGreyCurve();
    void updateRedCurve();
    void updateGreenCurve();
    void updateBlueCurve();

    // --- White balance from a colour that should be grey (red, green, blue in 0 … 1): temperature
    // −I / 0.3 and tint −Q / 0.3 of its YIQ form, clamped to [−1, 1]; they replace the old values.
    void adjustWhiteBalanceWithGrey(MVVector3 grey);

    // The hues in whole degrees, such as "240°".
    std::string presentableLightsHue() const;
    std::string presentableDarksHue() const;

    // --- Histograms of the processed output.
    // Made on first use over the engine processor's output texture.
    MVHistogramProcessor& histogramProcessor();
    // Counts the output's pixels now (reads the texture on this thread).
    void processHistogram();
    // 256 × 1 floats in [0, 1], prettified; zeros before the first processHistogram().
    cv::Mat_<float> greyHistogram();
    cv::Mat_<float> redHistogram();
    cv::Mat_<float> greenHistogram();
    cv::Mat_<float> blueHistogram();
    // √count scaled by 8 / √(W·H) of the output, truncated at 1, then averaged over bins i − 2 … i + 1
    // with reflect-101 borders.
    cv::Mat_<float> prettifyHistogramValues(const cv::Mat_<float>& counts) const;

    const MVKeySet& adjustablePresetPropertyKeys() const override;
    std::shared_ptr<QVValueInterpolator> valueInterpolatorForKey(std::string_view key) const override;
    QVPresetRenderingClass presetRenderingClass() const override;

private:
    void updateChannel(const pf::Dictionary& points, void (MVAdjustProcessor::*setter)(const cv::Mat_<uchar>&));

    std::shared_ptr<QVCurvesControlPoints> controlPoints_;
    std::optional<QVCurvesInterpolator> curvesInterpolator_;
    std::shared_ptr<MVHistogramProcessor> histogramProcessor_;

    PF_DETAIL_MEMBER(controlPoints) {
        d.field("controlPoints", &pfSelf::controlPoints, &pfSelf::setControlPoints)
            .template validator<std::shared_ptr<QVCurvesControlPoints>>(
                "controlPoints",
                [](const pfSelf&, const std::shared_ptr<QVCurvesControlPoints>& value) {
                    return controlPointsStatus(value);
                })
            .property("defaultControlPoints", &pfSelf::defaultControlPoints);
    }
    static pf::Status controlPointsStatus(const std::shared_ptr<QVCurvesControlPoints>& value);
};
