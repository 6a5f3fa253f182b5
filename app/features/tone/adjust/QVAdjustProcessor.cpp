/*
 * Works out what the engine's adjust processor needs from tone curves and a sampled grey, and
 * shapes the histograms of its output for display. A new curves value is checked as a whole,
 * stored, compared with the previous one and then, for the channels that differ, turned into bytes
 * by one shared interpolator. Preset blending builds curves part of the way from the identity to
 * the preset's points. The histogram getters only reshape the counts of the last
 * processHistogram(), so that call has to come before them.
 */
#include "app/features/tone/adjust/QVAdjustProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVHistogramProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVValueInterpolator.h"
#include "app/foundation/localization/QVError.h"

namespace {
// How far a point may sit from the diagonal and still count as the identity.
constexpr double kAdjustIdentityTolerance = 1e-5;
// The YIQ chroma that saturates temperature and tint.
constexpr float kAdjustWhiteBalanceChromaScale = 0.3f;
// The scale of the prettified histograms: a bin of 1/64 of the pixels reaches 1.
constexpr double kAdjustHistogramScale = 8.0;

// Hue is a fraction of a full turn, rounded to the nearest degree: 2/3 gives "240°". A hue of 1
// reads "360°", as it is not wrapped back to 0.
std::string qvAdjustDegrees(double hue) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld°", std::lround(hue * 360.0));
    return text;
}
}  // namespace

QVAdjustProcessor::QVAdjustProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                     std::shared_ptr<MVTexture> output) {
    processor_ = std::make_shared<QVAdjustInternalProcessor>(std::move(input), std::move(mask), std::move(output));
    // The internal processor has to exist by now, because the property setters write through to
    // it.
    resetInputModel();
}

std::shared_ptr<QVAdjustProcessor> QVAdjustProcessor::processorForPresetRendering(std::shared_ptr<MVTexture> input,
                                                                                  std::shared_ptr<MVTexture> output) {
    return std::make_shared<QVAdjustProcessor>(std::move(input), qv_fullStrengthMaskTexture(), std::move(output));
}

// --- Curves.

const pf::Dictionary& QVAdjustProcessor::defaultControlPointValues() {
    static const pf::Dictionary values = [] {
        pf::Dictionary d;
        d.set(pf::Value(0), pf::Value(0));
        d.set(pf::Value(0.5), pf::Value(0.5));
        d.set(pf::Value(1), pf::Value(1));
        return d;
    }();
    return values;
}

std::shared_ptr<QVCurvesControlPoints> QVAdjustProcessor::defaultControlPoints() const {
    const pf::Dictionary& d = defaultControlPointValues();
    return std::make_shared<QVCurvesControlPoints>(d, d, d, d);
}

// Shared by setControlPoints and the "controlPoints" validator, so both refuse the same values for
// the same reason.
pf::Status QVAdjustProcessor::controlPointsStatus(const std::shared_ptr<QVCurvesControlPoints>& value) {
    if (!value) return qv_errorWithCode(QVErrorCodeInvalidData, "The tone curves are missing");
    return value->validationStatus();
}

void QVAdjustProcessor::setControlPoints(std::shared_ptr<QVCurvesControlPoints> controlPoints) {
    // All four channels are checked before anything is stored or reaches the engine.
    if (auto status = controlPointsStatus(controlPoints); !status) {
        MVLogError("Tone curves refused: %s", qv_errorCauseDescription(status.error()).c_str());
        return;
    }
    // Holds on to the old value before it is replaced, for the comparison below. The points
    // themselves are compared, not the pointers, so a new object with equal points recomputes
    // nothing. The first value ever set has no predecessor and computes all four curves.
    const std::shared_ptr<QVCurvesControlPoints> previous = controlPoints_;
    changeValue("controlPoints", [&] { controlPoints_ = std::move(controlPoints); });
    const QVCurvesControlPoints& now = *controlPoints_;
    if (!previous || previous->greyControlPoints() != now.greyControlPoints()) updateGreyCurve();
    if (!previous || previous->redControlPoints() != now.redControlPoints()) updateRedCurve();
    if (!previous || previous->greenControlPoints() != now.greenControlPoints()) updateGreenCurve();
    if (!previous || previous->blueControlPoints() != now.blueControlPoints()) updateBlueCurve();
}

QVCurvesInterpolator& QVAdjustProcessor::curvesInterpolator() {
    if (!curvesInterpolator_) curvesInterpolator_.emplace(defaultControlPointValues());
    return *curvesInterpolator_;
}

void QVAdjustProcessor::updateChannel(const pf::Dictionary& points,
                                      void (MVAdjustProcessor::*setter)(const cv::Mat_<uchar>&)) {
    // All channels share this interpolator, which keeps the points of whichever channel came last.
    // The points must therefore be set immediately before the bytes are read.
    QVCurvesInterpolator& interpolator = curvesInterpolator();
    interpolator.setControlPoints(points);
    (processor().get()->*setter)(interpolator.byteCurveValues());
}

void QVAdjustProcessor::updateGreyCurve() {
    updateChannel(controlPoints_->greyControlPoints(), &MVAdjustProcessor::setGreyCurve);
}
void QVAdjustProcessor::updateRedCurve() {
    updateChannel(controlPoints_->redControlPoints(), &MVAdjustProcessor::setRedCurve);
}
void QVAdjustProcessor::updateGreenCurve() {
    updateChannel(controlPoints_->greenControlPoints(), &MVAdjustProcessor::setGreenCurve);
}
void QVAdjustProcessor::updateBlueCurve() {
    updateChannel(controlPoints_->blueControlPoints(), &MVAdjustProcessor::setBlueCurve);
}

bool QVAdjustProcessor::curveChannelRepresentsIdentity(const pf::Dictionary& channel) {
    // The test is written as a negated "<=" so that a NaN fails it instead of passing. A point
    // (0.5, 0.50002) is 2e-5 off the diagonal and fails as well. Only the control points are
    // looked at, not the curve between them.
    for (const auto& [x, y] : channel)
        if (!(std::abs(static_cast<double>(x.floatValue()) - y.doubleValue()) <= kAdjustIdentityTolerance))
            return false;
    return true;
}

bool QVAdjustProcessor::curveRepresentsIdentity(const QVCurvesControlPoints& curves) {
    return curveChannelRepresentsIdentity(curves.redControlPoints()) &&
           curveChannelRepresentsIdentity(curves.greenControlPoints()) &&
           curveChannelRepresentsIdentity(curves.blueControlPoints()) &&
           curveChannelRepresentsIdentity(curves.greyControlPoints());
}

// Keys keep their x here and only y is blended: with t = 0.5 a target point (0.5, 0.7) becomes
// (0.5, 0.6). End points that lie inside the range are then moved in x too.
pf::Dictionary QVAdjustProcessor::interpolate(const pf::Dictionary& target, double t) {
    pf::Dictionary result;
    for (const auto& [x, y] : target) result.set(x, pf::Value((1 - t) * x.doubleValue() + t * y.doubleValue()));
    enforceZeroToOneCurve(result, t);
    return result;
}

// Slides inner end points out to the corners as t falls, so that t = 0 gives ends at (0, 0) and
// (1, 1) and t = 1 leaves the curve alone. With t = 0.5 a first point (0.2, 0.15) moves to (0.1,
// 0.075), and a last point (0.8, 0.85) moves to (0.9, 0.925).
void QVAdjustProcessor::enforceZeroToOneCurve(pf::Dictionary& curve, double t) {
    if (curve.empty()) return;
    const std::vector<pf::Value> keys = QVCurvesInterpolator::sortedKeys(curve);
    const pf::Value first = keys.front();
    if (first.doubleValue() != 0) {
        const double a = curve.get(first).doubleValue();
        curve.remove(first);
        curve.set(pf::Value(first.doubleValue() * t), pf::Value(a * t));
    }
    const pf::Value last = keys.back();
    // In a curve with a single key, first and last are the same key, and the step above may
    // already have removed it. The contains check keeps get from being asked for a key that is
    // gone.
    if (last.doubleValue() != 1 && curve.contains(last)) {
        const double b = curve.get(last).doubleValue();
        curve.remove(last);
        curve.set(pf::Value(1 - t + last.doubleValue() * t), pf::Value(1 - t + b * t));
    }
}

const std::shared_ptr<QVValueInterpolator>& QVAdjustProcessor::controlPointsValueInterpolator() {
    static const std::shared_ptr<QVValueInterpolator> interpolator = QVValueInterpolator::valueInterpolatorWithBlock(
        [](const pf::Value& base, const pf::Value& target, double t) -> pf::Value {
            // The base is read only for this assertion. interpolate() starts from the diagonal
            // itself, so any other base would be silently ignored.
            const auto from = base.objectAs<QVCurvesControlPoints>();
            MVAssert(from && curveRepresentsIdentity(*from),
                     "Interpolation assumes first parameter represents an identity curve.");
            const auto to = target.objectAs<QVCurvesControlPoints>();
            MVAssert(to, "Interpolation needs tone curves to interpolate to.");
            return pf::Value(std::make_shared<QVCurvesControlPoints>(
                interpolate(to->redControlPoints(), t), interpolate(to->greenControlPoints(), t),
                interpolate(to->blueControlPoints(), t), interpolate(to->greyControlPoints(), t)));
        });
    return interpolator;
}

// --- White balance and hues.

void QVAdjustProcessor::adjustWhiteBalanceWithGrey(MVVector3 grey) {
    const float r = grey.x, g = grey.y, b = grey.z;
    const float i = 0.596f * r - 0.274f * g - 0.322f * b;
    const float q = 0.212f * r - 0.523f * g + 0.311f * b;
    setTemperature(std::clamp(static_cast<double>(-i / kAdjustWhiteBalanceChromaScale), -1.0, 1.0));
    setTint(std::clamp(static_cast<double>(-q / kAdjustWhiteBalanceChromaScale), -1.0, 1.0));
}

std::string QVAdjustProcessor::presentableLightsHue() const {
    return qvAdjustDegrees(lightsHue());
}

std::string QVAdjustProcessor::presentableDarksHue() const {
    return qvAdjustDegrees(darksHue());
}

// --- Histograms.

MVHistogramProcessor& QVAdjustProcessor::histogramProcessor() {
    if (!histogramProcessor_) histogramProcessor_ = std::make_shared<MVHistogramProcessor>(processor()->outputTexture());
    return *histogramProcessor_;
}

void QVAdjustProcessor::processHistogram() {
    histogramProcessor().process();
}

cv::Mat_<float> QVAdjustProcessor::prettifyHistogramValues(const cv::Mat_<float>& counts) const {
    const cv::Size2d size = processor()->outputTexture()->size();
    // Each side is widened before multiplying, so the product is formed in 64 bits.
    const std::uint64_t pixels = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
    cv::Mat_<float> values;
    cv::pow(counts, 0.5, values);
    // Dividing by √pixels makes the height depend on a bin's share of the image and not on its
    // size. In a 1024 × 1024 output, a bin of 4096 pixels gives 64 / 1024 · 8 = 0.5.
    values = values / std::sqrt(static_cast<double>(pixels)) * kAdjustHistogramScale;
    // Capping comes before smoothing, so a huge spike lifts its neighbours no more than a bin that
    // just reaches 1, and the averages stay within 1.
    values = cv::min(values, 1.0);
    cv::Mat_<float> smoothed;
    // Bins are rows, hence a window one wide and four high. A lone full bin spreads into four rows
    // of 0.25.
    cv::boxFilter(values, smoothed, CV_32F, cv::Size(1, 4), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    return smoothed;
}

cv::Mat_<float> QVAdjustProcessor::redHistogram() {
    return prettifyHistogramValues(histogramProcessor().redHistogram());
}
cv::Mat_<float> QVAdjustProcessor::greenHistogram() {
    return prettifyHistogramValues(histogramProcessor().greenHistogram());
}
cv::Mat_<float> QVAdjustProcessor::blueHistogram() {
    return prettifyHistogramValues(histogramProcessor().blueHistogram());
}
cv::Mat_<float> QVAdjustProcessor::greyHistogram() {
    MVHistogramProcessor& h = histogramProcessor();
    // A weighted mix of the three channels' counts, not a count of each pixel's own luminance. The
    // weights sum to 1, so the result suits the same scaling as a single channel.
    const cv::Mat_<float> grey = 0.299f * h.redHistogram() + 0.587f * h.greenHistogram() + 0.114f * h.blueHistogram();
    return prettifyHistogramValues(grey);
}

// --- Presets.

const MVKeySet& QVAdjustProcessor::adjustablePresetPropertyKeys() const {
    // Built once, from the first instance that asks, and shared by the class afterwards. Dropping
    // the two split-toning hues leaves 19 of the 21 keys; the general "hue" key stays.
    static const MVKeySet keys = [] {
        MVKeySet all = *inputModelPropertyKeys();
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const std::string& key) { return key == "darksHue" || key == "lightsHue"; }),
                  all.end());
        return all;
    }();
    return keys;
}

std::shared_ptr<QVValueInterpolator> QVAdjustProcessor::valueInterpolatorForKey(std::string_view key) const {
    // The curves are an object and not a number, so they bring their own blending; every other key
    // answers null.
    if (key == "controlPoints") return controlPointsValueInterpolator();
    return nullptr;
}

QVPresetRenderingClass QVAdjustProcessor::presetRenderingClass() const {
    return qv_presetRenderingClass(staticClass(),
                                   [](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                                       return processorForPresetRendering(std::move(input), std::move(output));
                                   });
}
