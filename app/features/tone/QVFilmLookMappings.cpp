/*
 * Pure conversions from slider values to film engine parameters, plus two colour helpers. None of
 * them clamps its argument, so callers must keep to the stated ranges.
 */
#include "app/features/tone/QVFilmLookMappings.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVKit/MVStringWithFormat.h"

namespace {
// Where the grain mix has moved wholly to the second channel.
constexpr double kGrainSecondChannelPoint = 0.4;
constexpr double kGrainMaxAmplitude = 0.8;
constexpr float kVignetteCornerShare = 0.4f;
}  // namespace

MVVector3 qv_grainChannelMixerFromGrainIntensity(double x) {
    if (x < kGrainSecondChannelPoint) {
        // Crossfades the first two channels: x = 0.1 gives second = 0.25 and the mix (0.75, 0.25,
        // 0).
        const double second = x / kGrainSecondChannelPoint;
        return {static_cast<float>(1 - second), static_cast<float>(second), 0};
    }
    // Rescales [0.4, 1] to [0, 1]: x = 0.7 gives the mix (0, 0.5, 0.5), and x = 0.4 gives (0, 1,
    // 0), where the first piece ends.
    const double a = (x - kGrainSecondChannelPoint) / (1 - kGrainSecondChannelPoint);
    return {0, static_cast<float>(1 - a), static_cast<float>(a)};
}

// The root lifts small amounts: x = 0.25 already gives 0.4, half the maximum. A negative x would
// give NaN.
double qv_grainAmplitudeFromGrainIntensity(double x) { return kGrainMaxAmplitude * std::sqrt(x); }

double qv_vignetteCornerRemap(double fraction, double minCorner, double maxCorner) {
    return minCorner + (maxCorner - minCorner) * fraction;
}

double qv_vignetteCornerForValue(double value, double minCorner, double maxCorner) {
    return qv_vignetteCornerRemap(kVignetteCornerShare * value, minCorner, maxCorner);
}

MVVector3 qv_hsvToRgb(MVVector3 hsv) {
    // OpenCV takes float hues in degrees.
    cv::Mat3f pixel(1, 1, cv::Vec3f(hsv.x * 360.0f, hsv.y, hsv.z));
    cv::Mat3f rgb;
    cv::cvtColor(pixel, rgb, cv::COLOR_HSV2RGB);
    const cv::Vec3f c = rgb(0, 0);
    return {c[0], c[1], c[2]};
}

std::string qv_presentableHue(double hue) {
    // A hue of 1 shows as 360°, not 0°.
    return MVStringWithFormat("%ld°", static_cast<long>(std::lround(hue * 360)));
}
